/*
 * Decodes the file in memory and flattens the image into plain byte vectors. Anything but an 8-bit
 * indexed image is turned away before the copying starts, because the pixel loop counts on one
 * byte per pixel, that byte being the palette index.
 */
#include "tools/bmp_readback.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace pellmire::tools {

std::optional<DecodedBmp> ReadBmp(std::span<const std::uint8_t> file, std::string& why) {
  // Borrows the caller's bytes without copying them, so they must stay alive and unchanged until
  // the read is done.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  QImage image;
  if (!reader.read(&image)) {
    why = "Qt: " + reader.errorString().toStdString();
    return std::nullopt;
  }
  if (image.format() != QImage::Format_Indexed8) {
    why = "Qt read the file as an image of format " + std::to_string(static_cast<int>(image.format())) + ", not indexed";
    return std::nullopt;
  }
  DecodedBmp out;
  out.width = image.width();
  out.height = image.height();
  const QList<QRgb> table = image.colorTable();
  out.colorCount = static_cast<int>(table.size());
  for (const QRgb c : table) {
    out.colors.insert(out.colors.end(), {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                                         static_cast<std::uint8_t>(qBlue(c))});
  }
  // QImage pads each scan line to a multiple of four bytes, so rows are copied one at a time
  // without the padding: at width 37 a line takes 40 bytes and 37 are kept.
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    out.pixels.insert(out.pixels.end(), row, row + image.width());
  }
  return out;
}

}  // namespace pellmire::tools
