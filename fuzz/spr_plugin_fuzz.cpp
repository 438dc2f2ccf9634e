// Fuzz target: arbitrary bytes read as an image by Qt's QImageReader from a QBuffer, through the
// SPR image plugin (linked in statically), as any Qt program would meet a file.
//
// Whatever the bytes, reading must not crash, and every image it gives must be an Indexed8 image
// of the size the Size option announced, with the 256-colour table and index 0 transparent. Only
// the first frames and the last are read, so an input's work stays bounded: a small file may
// describe thousands of large frames, and each is as costly as its size, not as its bytes.
//
// No plugin folder is searched, so another plugin of the same name (an installed one) can never
// take the inputs instead of the linked one; the start checks it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QtPlugin>

#include "fuzz/fuzz_check.h"

Q_IMPORT_PLUGIN(SprPlugin)

namespace {

constexpr int kFramesRead = 3;

void CheckImage(QImageReader& reader) {
  const QVariant announced = reader.size();
  const QImage image = reader.read();
  if (image.isNull()) return;
  PELLMIRE_REQUIRE(image.format() == QImage::Format_Indexed8);
  PELLMIRE_REQUIRE(image.size() == announced.toSize());
  PELLMIRE_REQUIRE(image.colorCount() == 256);
  PELLMIRE_REQUIRE(qAlpha(image.color(0)) == 0);
}

// Reading a one-pixel sprite gives the linked handler's image, and no SPR plugin module is mapped.
void RequireTheLinkedPlugin() {
  QByteArray sprite("SP\x01\x02\x01\x00\x00\x00\x01\x00\x01\x00\x01\x00\x05", 15);
  sprite.append(QByteArray(1024, '\x7f'));
  QBuffer buffer(&sprite);
  buffer.open(QIODevice::ReadOnly);
  const QImage image = QImageReader(&buffer, "spr").read();
  bool module = false;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) module = module || line.ends_with("/libpellmire_spr.so");
  if (image.format() != QImage::Format_Indexed8 || image.size() != QSize(1, 1) || image.pixelIndex(0, 0) != 5 || module) {
    std::fprintf(stderr, "spr_plugin_fuzz: the SPR handler is not the one linked in\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QCoreApplication::setLibraryPaths({});  // the linked plugin only: no folder is searched
  static QCoreApplication app(*argc, *argv);
  // The handler logs why it refuses a file; at thousands of inputs a second that is only noise.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  RequireTheLinkedPlugin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QBuffer buffer;
  buffer.setData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  buffer.open(QIODevice::ReadOnly);

  // Found by its signature alone, or not at all.
  QImageReader detect(&buffer);
  const bool signature = size >= 4 && data[0] == 'S' && data[1] == 'P' && data[2] == 1 && data[3] == 2;
  PELLMIRE_REQUIRE((detect.format() == "spr") == signature);

  buffer.seek(0);
  QImageReader reader(&buffer, "spr");
  // Only the SPR handler: by default Qt falls back to the format the content shows (a GIF read by
  // Qt's own plugin), which says nothing about ours.
  reader.setAutoDetectImageFormat(false);
  const int count = reader.imageCount();
  PELLMIRE_REQUIRE(count >= 0 && (count == 0 || signature));
  for (int k = 0; k < kFramesRead && k < count; ++k) {
    PELLMIRE_REQUIRE(reader.currentImageNumber() == k);
    CheckImage(reader);
    if (reader.currentImageNumber() != k + 1) break;  // that frame was refused
  }
  if (count > kFramesRead) {
    PELLMIRE_REQUIRE(reader.jumpToImage(count - 1));
    CheckImage(reader);
  }
  PELLMIRE_REQUIRE(!reader.jumpToImage(count));
  return 0;
}
