// The SPR image handler as Qt programs meet it: through QImageReader and QMovie on a QBuffer, the
// plugin linked in statically. Frames, palette and animation settings; damaged and oversized
// files refused with a logged reason. No plugin folder is searched, so another plugin of the same
// name (an installed one) is never what is tested, and the test makes sure of it.
#include <unistd.h>

#include <fstream>
#include <string>

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPluginLoader>
#include <QTest>
#include <QtPlugin>

#include "imageformats/spr_plugin.h"
#include "tools/spr_builder.h"

Q_IMPORT_PLUGIN(SprPlugin)

using namespace pellmire;
using tools::ArtFrame;

namespace {

QStringList g_messages;
void Capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

// The mapped files of this process named libpellmire_spr.so.
QStringList LoadedSprPlugins() {
  QStringList found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const auto path = QString::fromStdString(line.substr(line.find('/') == std::string::npos ? line.size() : line.find('/')));
    if (path.endsWith("/libpellmire_spr.so") && !found.contains(path)) found << path;
  }
  return found;
}

QByteArray ToQt(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())}; }

// The file through a pipe: a sequential device, no size and no seeking.
class PipeDevice {
 public:
  explicit PipeDevice(const Bytes& file) {
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    QVERIFY(file.size() < 65536);  // fits the pipe's buffer, so the write does not block
    QCOMPARE(::write(fds[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(fds[1]);
    QVERIFY(device.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
  }
  QFile device;
};

// Three frames: odd widths (rows padded once unpacked), and a height that claims rows the data
// does not hold (those read as index 0).
std::vector<ArtFrame> Frames() {
  return {
      {3, 2, {1, 2, 3, 4, 5, 6}, {}},
      {5, 1, {0, 9, 0, 255, 7}, {}},
      {2, 3, {8, 9}, {}},
  };
}

// Frame k as QImage pixel indexes, top row first.
Bytes Indexes(const QImage& image) {
  Bytes out;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    out.insert(out.end(), row, row + image.width());
  }
  return out;
}

}  // namespace

class SprPluginTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    g_messages.clear();
    qInstallMessageHandler(Capture);
  }
  void cleanup() { qInstallMessageHandler(nullptr); }

  void readsThroughTheLinkedPluginOnly();
  void readsEveryFrameWithItsPalette_data();
  void readsEveryFrameWithItsPalette();
  void movieLoopsForever();
  void emptyFrameIsOneTransparentPixel();
  void refusesWithAReason_data();
  void refusesWithAReason();
  void frameOverTheImageBudgetFailsAlone();
};

// The handler that reads is the one linked in: an SPR plugin module is never loaded.
void SprPluginTest::readsThroughTheLinkedPluginOnly() {
  bool linked = false;
  for (QObject* plugin : QPluginLoader::staticInstances()) linked = linked || qobject_cast<pellmire::imageformats::SprPlugin*>(plugin);
  QVERIFY(linked);
  QBuffer buffer;
  buffer.setData(ToQt(tools::BuildSpr(Frames(), tools::RampFilePalette())));
  QImageReader reader(&buffer);
  QCOMPARE(reader.format(), QByteArray("spr"));
  const QImage image = reader.read();
  QCOMPARE(image.format(), QImage::Format_Indexed8);
  QCOMPARE(image.size(), QSize(3, 2));
  QCOMPARE(LoadedSprPlugins(), QStringList());
}

void SprPluginTest::readsEveryFrameWithItsPalette_data() {
  QTest::addColumn<bool>("sequential");
  QTest::newRow("random-access buffer") << false;
  QTest::newRow("sequential device") << true;
}

void SprPluginTest::readsEveryFrameWithItsPalette() {
  QFETCH(bool, sequential);
  const Bytes file = tools::BuildSpr(Frames(), tools::RampFilePalette());
  QBuffer buffer;
  buffer.setData(ToQt(file));
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  PipeDevice pipe(file);
  QIODevice& device = sequential ? static_cast<QIODevice&>(pipe.device) : buffer;
  QVERIFY(device.isSequential() == sequential);

  QImageReader reader(&device);  // no format: found by the signature, which is only peeked at
  QVERIFY(reader.canRead());
  QCOMPARE(reader.format(), QByteArray("spr"));
  QCOMPARE(device.pos(), 0);
  QCOMPARE(reader.imageCount(), 3);
  QVERIFY(reader.supportsAnimation());
  QCOMPARE(reader.loopCount(), -1);
  QCOMPARE(reader.nextImageDelay(), 125);

  const std::vector<Bytes> expected = {{1, 2, 3, 4, 5, 6}, {0, 9, 0, 255, 7}, {0, 0, 0, 0, 8, 9}};
  const std::vector<ArtFrame> frames = Frames();
  for (int k = 0; k < 3; ++k) {
    const ArtFrame& art = frames[static_cast<std::size_t>(k)];
    QCOMPARE(reader.currentImageNumber(), k);
    QCOMPARE(reader.size(), QSize(art.Width, art.Height));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.size(), QSize(art.Width, art.Height));
    QCOMPARE(Indexes(image), expected[static_cast<std::size_t>(k)]);
    const QVector<QRgb> table = image.colorTable();
    QCOMPARE(table.size(), 256);
    for (int i = 0; i < 256; ++i) {
      QCOMPARE(table[i], qRgba(i, 255 - i, (i * 7) % 256, i == 0 ? 0 : 255));  // the file gives red, green, blue
    }
  }
  QVERIFY(reader.read().isNull());
  QVERIFY(!reader.canRead());

  QVERIFY(reader.jumpToImage(1));
  QCOMPARE(Indexes(reader.read()), expected[1]);
  QVERIFY(!reader.jumpToImage(3));
  QVERIFY(!reader.jumpToImage(-1));
  QVERIFY(reader.jumpToImage(0));
  QVERIFY(reader.jumpToNextImage());
  QCOMPARE(reader.currentImageNumber(), 1);
  QVERIFY(g_messages.isEmpty());
}

void SprPluginTest::movieLoopsForever() {
  QBuffer buffer;
  buffer.setData(ToQt(tools::BuildSpr(Frames(), tools::RampFilePalette())));
  QMovie movie(&buffer, "spr");
  QVERIFY(movie.isValid());
  QCOMPARE(movie.frameCount(), 3);
  QCOMPARE(movie.loopCount(), -1);
  const std::vector<ArtFrame> frames = Frames();
  QList<int> seen;
  for (int i = 0; i < 7; ++i) {
    QVERIFY(movie.jumpToNextFrame());
    seen << movie.currentFrameNumber();
    // QMovie takes the time the frame took to read off the plugin's 125 ms (nextImageDelay, checked
    // exactly above), so on a loaded machine it is a few ms less.
    QVERIFY2(movie.nextFrameDelay() > 0 && movie.nextFrameDelay() <= 125, qPrintable(QString::number(movie.nextFrameDelay())));
    QCOMPARE(movie.currentImage().width(), frames[static_cast<std::size_t>(seen.last())].Width);
  }
  QCOMPARE(seen, QList<int>({0, 1, 2, 0, 1, 2, 0}));
}

void SprPluginTest::emptyFrameIsOneTransparentPixel() {
  QBuffer buffer;
  buffer.setData(ToQt(tools::BuildSpr({{0, 0, {}, {}}, {2, 1, {4, 5}, {}}}, tools::RampFilePalette())));
  QImageReader reader(&buffer, "spr");
  QCOMPARE(reader.size(), QSize(1, 1));
  const QImage empty = reader.read();
  QCOMPARE(empty.size(), QSize(1, 1));
  QCOMPARE(empty.pixelIndex(0, 0), 0);
  QCOMPARE(qAlpha(empty.pixel(0, 0)), 0);
  QCOMPARE(Indexes(reader.read()), Bytes({4, 5}));
}

void SprPluginTest::refusesWithAReason_data() {
  const Bytes palette = tools::RampFilePalette();
  const Bytes good = tools::BuildSpr(Frames(), palette);
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("reason");

  Bytes wrongSignature = good;
  wrongSignature[3] = 0x03;
  QTest::newRow("wrong signature") << ToQt(wrongSignature) << "does not start with the SPR signature";
  QTest::newRow("empty file") << QByteArray() << "does not start with the SPR signature";
  QTest::newRow("shorter than its palette") << ToQt(Bytes(good.begin(), good.begin() + 900)) << "shorter than the 1024-byte palette";
  // Frame 1's packed size claims 5000 bytes: the file ends inside it.
  Bytes cut = tools::BuildSpr({{4, 4, {}, Bytes{1, 2}}}, palette);
  cut[12] = 0x88;
  cut[13] = 0x13;
  QTest::newRow("cut off inside frame 1") << ToQt(cut) << "ends inside frame 1";
  QTest::newRow("negative width") << ToQt(tools::BuildSpr({{-3, 2, {}, Bytes{1, 2}}}, palette)) << "negative size";
  QTest::newRow("width 0 with pixel data") << ToQt(tools::BuildSpr({{0, 2, {}, Bytes{1, 2}}}, palette)) << "holds pixel data";
  QTest::newRow("no frames") << ToQt(tools::BuildSpr({}, palette)) << "holds no frames";
  tools::SprLayout negative;
  negative.Count = -1;
  QTest::newRow("negative frame count") << ToQt(tools::BuildSpr(Frames(), palette, negative)) << "negative";

  // Every frame packs 16383 runs of 255 zero pixels into 32766 bytes: about 4 MiB decoded each,
  // so 70 of them, 2.3 MB of file, would decode to 280 MiB. Refused before decoding.
  Bytes runs;
  for (int i = 0; i < 16383; ++i) runs.insert(runs.end(), {0, 255});
  const std::vector<ArtFrame> bomb(70, ArtFrame{4096, 1020, {}, runs});
  QTest::newRow("frames decode past the budget") << ToQt(tools::BuildSpr(bomb, palette)) << "the limit is 256 MB";
  // One frame whose height claims 32767 rows of 32767 pixels: a 1 GiB image, refused as a whole.
  const std::vector<ArtFrame> huge = {{2, 1, {1, 2}, {}}, {32767, 32767, {}, Bytes{1, 2, 3, 4}}};
  QTest::newRow("a frame claims a 1 GiB image") << ToQt(tools::BuildSpr(huge, palette)) << "the limit is 256 MB";
}

void SprPluginTest::refusesWithAReason() {
  QFETCH(QByteArray, file);
  QFETCH(QString, reason);
  QBuffer buffer;
  buffer.setData(file);
  QVERIFY(buffer.open(QIODevice::ReadOnly));
  QImageReader reader(&buffer, "spr");
  QVERIFY(reader.read().isNull());
  QCOMPARE(reader.imageCount(), 0);
  QVERIFY(!reader.canRead());
  QCOMPARE(g_messages.size(), 1);
  QVERIFY2(g_messages[0].contains("SPR file not read") && g_messages[0].contains(reason), qPrintable(g_messages[0]));
  if (file.startsWith("SP\x01\x02")) return;
  // Without a format given, Qt does not take it for an SPR file at all.
  buffer.seek(0);
  QVERIFY(QImageReader(&buffer).format() != "spr");
}

void SprPluginTest::frameOverTheImageBudgetFailsAlone() {
  // An 8192 x 4096 frame (32 Mi pixels, within the file's budget) that holds 4 pixels: only that
  // frame is refused.
  const std::vector<ArtFrame> frames = {{2, 1, {1, 2}, {}}, {8192, 4096, {}, Bytes{1, 2, 3, 4}}, {1, 1, {3}, {}}};
  QBuffer buffer;
  buffer.setData(ToQt(tools::BuildSpr(frames, tools::RampFilePalette())));
  QImageReader reader(&buffer);
  QCOMPARE(reader.imageCount(), 3);
  QCOMPARE(Indexes(reader.read()), Bytes({1, 2}));
  QVERIFY(reader.read().isNull());
  QCOMPARE(g_messages.size(), 1);
  QVERIFY2(g_messages[0].contains("Frame 2 is 8192 x 4096 pixels, more than the 16777216"), qPrintable(g_messages[0]));
  QVERIFY(reader.jumpToImage(2));
  QCOMPARE(Indexes(reader.read()), Bytes({3}));
}

int main(int argc, char** argv) {
  // No plugin folder at all (not even the system's): the only SPR handler is the linked one. The
  // platform plugin QMovie needs is found by its own folder.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH")) {
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"));
  }
  QCoreApplication::setLibraryPaths({});
  const QGuiApplication app(argc, argv);
  SprPluginTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "spr_plugin_test.moc"
