// The Export command from the main window: the dialog, the eight export forms read back by
// decoders of other hands (giflib, Qt's BMP reader), the batch names, the busy framing, playback
// running during an animated export, and writer failures.
#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iterator>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "export/batch_file_name.h"
#include "codecs/bmp/bmp_file.h"
#include "viewer/export_command.h"
#include "safefile/file_layer.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/gif/gif_files.h"
#include "tools/gif_readback.h"
#include "viewer/app_texts.h"
#include "viewer/toolkit/dialogs.h"
#include "viewer/toolkit/file_filter.h"
#include "viewer/palette_window.h"
#include "viewer/viewer_program.h"
#include "tests/support/fault_layer.h"
#include "tools/bmp_header.h"
#include "tests/support/test_support.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;
namespace fs = std::filesystem;

namespace {

// Written out here rather than taken from the program, so that a changed character shows.
const char* const kFilterLiteral =
    "Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif|Gif Non Transparent (GIF87a)|*.gif|All - Bitmap |*.bmp|"
    "All - Gif Transparent (GIF89a)|*.gif|All - Gif Non Transparent (GIF87a)|*.gif|All- Gif Animated Transparent|"
    "*.gif|All - Gif Animated Non Transparent|*.gif";

// The three frames of the export sample: widths that are not multiples of 4, so each row carries
// padding once unpacked, and sizes that differ, so that the animation's screen must hold the largest.
struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{5, 3}, {6, 4}, {3, 2}};

int Stride(int w) { return (w + 3) / 4 * 4; }

// Pixel (x, y), top row first, of frame k (1-based); index 0 appears in every frame.
std::uint8_t Art(int k, int x, int y) { return static_cast<std::uint8_t>((3 * x + 5 * y + k) % 9); }

std::vector<ArtFrame> SampleFrames() {
  std::vector<ArtFrame> frames;
  for (int k = 1; k <= 3; ++k) {
    const Size s = kSizes[k - 1];
    ArtFrame f{static_cast<std::int16_t>(s.w), static_cast<std::int16_t>(s.h), {}, {}};
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) f.Pixels.push_back(Art(k, x, y));
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

// Frame k as an image `width` wide, top row first: columns past the frame are its padding, index 0.
Bytes Expected(int k, int width) {
  const Size s = kSizes[k - 1];
  Bytes out;
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < width; ++x) out.push_back(x < s.w ? Art(k, x, y) : 0);
  }
  return out;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
}

// Every file under `root`, as paths relative to it, sorted.
QStringList FilesUnder(const fs::path& root) {
  QStringList names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) names << QString::fromStdString(fs::relative(entry.path(), root).string());
  }
  names.sort();
  return names;
}

// The main window with the real Export command.
struct ExportViewer : Viewer {
  // Clicks Export and answers the save dialog with `path` and entry `index`.
  void Export(const fs::path& path, int index) {
    dialogs.Answer(path.string(), index);
    QVERIFY(window.FileToolbar().Click(FileButton::kExport));
  }
  bool Idle() {
    Toolbar& bar = window.FileToolbar();
    return Caption() == kAppTitle && bar.ButtonEnabled(FileButton::kOpen) && bar.ButtonEnabled(FileButton::kSave) &&
           bar.ButtonEnabled(FileButton::kExport);
  }
};

// ---- BMP read back: the header field by field, then the image through Qt's reader.

void CheckBmp(const fs::path& path, int k, int widthField) {
  const Size s = kSizes[k - 1];
  const Bytes b = ReadFile(path);
  const auto n = static_cast<std::uint32_t>(Stride(s.w) * s.h);
  QVERIFY2(b.size() == 1078 + n, qPrintable(QString::fromStdString(path.string())));
  const auto headers = tools::ReadBmpHeaders(b);
  QVERIFY(headers);
  const tools::BmpHeaders wantHeaders = tools::IndexedBmpHeaders(widthField, s.h, 1024, n);
  if (!(*headers == wantHeaders)) {
    std::ostringstream shown;
    shown << "written " << *headers << "\nwanted  " << wantHeaders;
    QFAIL(shown.str().c_str());
  }
  for (int i = 0; i < 256; ++i) {  // blue, green, red, 0 of the ramp palette
    const auto at = static_cast<std::size_t>(54 + 4 * i);
    QCOMPARE(b[at], static_cast<std::uint8_t>(i * 7 % 256));
    QCOMPARE(b[at + 1], static_cast<std::uint8_t>(255 - i));
    QCOMPARE(b[at + 2], static_cast<std::uint8_t>(i));
    QCOMPARE(b[at + 3], std::uint8_t{0});
  }

  QImage image;
  QVERIFY(image.load(QString::fromStdString(path.string()), "BMP"));
  QCOMPARE(image.format(), QImage::Format_Indexed8);
  QCOMPARE(image.size(), QSize(widthField, s.h));
  QCOMPARE(image.colorCount(), 256);
  QCOMPARE(image.color(0), qRgb(0, 255, 0));
  QCOMPARE(image.color(9), qRgb(9, 246, 63));
  const Bytes want = Expected(k, widthField);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < widthField; ++x) {
      QCOMPARE(image.pixelIndex(x, y), int{want[static_cast<std::size_t>(y * widthField + x)]});
    }
  }
}

// ---- GIF read back with giflib.

std::optional<tools::DecodedGif> ReadGifFile(const fs::path& path) {
  std::string why;
  auto gif = tools::ReadGif(ReadFile(path), why);
  if (!gif) qWarning("giflib: %s", why.c_str());
  return gif;
}

// Image `index` of the file is frame k, at 0, 0, as wide as its padded rows, with its own control
// block when the file is GIF89a.
void CheckGifImage(const tools::DecodedGif& gif, int index, int k, bool gif89, bool transparent, int delay) {
  const Size s = kSizes[k - 1];
  const tools::DecodedImage& image = gif.images[static_cast<std::size_t>(index)];
  QCOMPARE(image.left, 0);
  QCOMPARE(image.top, 0);
  QCOMPARE(image.width, Stride(s.w));
  QCOMPARE(image.height, s.h);
  QVERIFY(!image.interlaced);
  QVERIFY(!image.localColorMap);
  QCOMPARE(image.pixels, Expected(k, Stride(s.w)));

  if (!gif89) {
    QCOMPARE(image.controls, 0);
    return;
  }
  QCOMPARE(image.controls, 1);
  QCOMPARE(image.disposal, DISPOSE_BACKGROUND);
  QCOMPARE(image.delay, delay);
  QCOMPARE(image.transparent, transparent ? 0 : NO_TRANSPARENT_COLOR);
}

void CheckGifHeader(const fs::path& path, const tools::DecodedGif& gif, bool gif89, int screenW, int screenH) {
  const Bytes b = ReadFile(path);
  QCOMPARE(gif.version, std::string(gif89 ? "GIF89a" : "GIF87a"));
  QCOMPARE(b.back(), std::uint8_t{0x3B});
  QCOMPARE(gif.width, screenW);
  QCOMPARE(gif.height, screenH);
  QCOMPARE(gif.colorCount, 256);
  for (int i = 0; i < 256; ++i) {
    const auto at = static_cast<std::size_t>(3 * i);
    QCOMPARE(int{gif.colors[at]}, i);
    QCOMPARE(int{gif.colors[at + 1]}, 255 - i);
    QCOMPARE(int{gif.colors[at + 2]}, i * 7 % 256);
  }
}

void CheckStillGif(const fs::path& path, int k, bool transparent) {
  const auto gif = ReadGifFile(path);
  QVERIFY2(gif, qPrintable(QString::fromStdString(path.string())));
  const Size s = kSizes[k - 1];
  CheckGifHeader(path, *gif, transparent, Stride(s.w), s.h);
  QCOMPARE(gif->images.size(), std::size_t{1});
  QVERIFY(!gif->loopCount);
  CheckGifImage(*gif, 0, k, transparent, transparent, 0);
}

void CheckAnimatedGif(const fs::path& path, bool transparent) {
  const auto gif = ReadGifFile(path);
  QVERIFY2(gif, qPrintable(QString::fromStdString(path.string())));
  CheckGifHeader(path, *gif, true, 8, 4);  // the widest padded frame by the tallest
  QCOMPARE(gif->images.size(), std::size_t{3});
  QCOMPARE(gif->loopCount, std::optional<int>(0));
  for (int k = 1; k <= 3; ++k) CheckGifImage(*gif, k - 1, k, true, transparent, 100);
}

// Stands in for the running animation timer while the animated writer lets events run: every time
// the event loop turns, one tick arrives (if the timer is on), and what the window allows is noted.
// The real timer's ticks are held back meanwhile, so that a slow machine sees the same ticks.
struct TickPump {
  explicit TickPump(ExportViewer& viewer) : v(viewer) {}
  ExportViewer& v;
  bool on = true;
  int ticks = 0;
  std::vector<double> framesShown;
  bool busyEveryTime = true;
  bool secondExportStarted = false;
  bool navigated = false;
  bool paletteShown = false;

  void Post() {
    QMetaObject::invokeMethod(
        &v.window,
        [this] {
          if (!on) return;
          Toolbar& bar = v.window.FileToolbar();
          busyEveryTime = busyEveryTime && v.Caption() == kWritingCaption && !bar.ButtonEnabled(FileButton::kOpen) &&
                          !bar.ButtonEnabled(FileButton::kSave) && !bar.ButtonEnabled(FileButton::kExport) &&
                          v.window.PlaybackToolbar().isEnabled() && v.window.ViewPaletteItem().isEnabled();
          secondExportStarted = secondExportStarted || bar.Click(FileButton::kExport);
          if (ticks == 0) {  // the user steps to the last frame and shows the palette
            navigated = v.Click("Last") && v.window.CurrentFrame() == 3.0;
            v.window.ViewPaletteItem().trigger();
            v.window.ViewPaletteItem().trigger();
            paletteShown = v.window.LoadedPaletteWindow() && v.window.LoadedPaletteWindow()->isVisible();
          }
          if (v.window.AnimationTimer().Enabled()) {
            v.window.AnimationTick();
            ++ticks;
            framesShown.push_back(v.window.CurrentFrame());
          }
          Post();
        },
        Qt::QueuedConnection);
  }
};

}  // namespace

class ExportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cancelChangesNothing();
  void eachForm_data();
  void eachForm();
  void batchNames_data();
  void batchNames();
  void emptySpriteBatchWritesNothing_data();
  void emptySpriteBatchWritesNothing();
  void drawnFrameBmpIsStrideWide();
  void playbackDuringAnimatedExport();
  void playbackAndProgressDuringBatchExport();
  void writerFailure_data();
  void writerFailure();
  void failedWriteKeepsTheOldFile_data();
  void failedWriteKeepsTheOldFile();
  void saveDialogAsksBeforeReplacing_data();
  void saveDialogAsksBeforeReplacing();
  void busyFramingInItsOrder();
  void numberedFilesAskOnce_data();
  void numberedFilesAskOnce();
  void programWiringSharesOneEncoderState();

 private:
  SpriteFiles files_;
};

void ExportWindowTest::cancelChangesNothing() {
  ExportViewer v;
  v.Open(files_.Sprite("cancel.spr", SampleFrames()));
  QVERIFY(v.Click("Loop"));
  QVERIFY(v.Click("Play"));
  v.window.ExportCount() = -7;
  const fs::path folder = fs::path(files_.Path("cancel.spr")).parent_path();
  const QStringList before = FilesUnder(folder);
  v.dialogs.Clear();
  v.dialogs.Cancel();
  QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));

  QCOMPARE(v.dialogs.FileShows().size(), std::size_t{1});
  QVERIFY(v.dialogs.Messages().empty());
  QCOMPARE(FilesUnder(folder), before);
  QVERIFY(v.Idle());
  QCOMPARE(v.window.ExportCount(), -7);  // set only by an export that gets past the dialog
  QVERIFY(v.window.AnimationTimer().Enabled());
  QCOMPARE(v.window.Frames()[1].Width, 6);  // no frame was touched
}

void ExportWindowTest::eachForm_data() {
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QStringList>("written");  // "file:frame", or "file:*" for all frames

  // clang-format off
  const QStringList bmps{"walk-01.bmp:1", "walk-02.bmp:2", "walk-03.bmp:3"};
  const QStringList gifs{"walk-01.gif:1", "walk-02.gif:2", "walk-03.gif:3"};
  QTest::newRow("1 Bitmap")                       << 1 << "pick.bmp" << QStringList{"pick.bmp:2"};
  QTest::newRow("2 Gif Transparent")              << 2 << "pick.gif" << QStringList{"pick.gif:2"};
  QTest::newRow("3 Gif Non Transparent")          << 3 << "pick.gif" << QStringList{"pick.gif:2"};
  QTest::newRow("4 All - Bitmap")                 << 4 << "walk.bmp" << bmps;
  QTest::newRow("5 All - Gif Transparent")        << 5 << "walk.gif" << gifs;
  QTest::newRow("6 All - Gif Non Transparent")    << 6 << "walk.gif" << gifs;
  QTest::newRow("7 Animated Transparent")         << 7 << "anim.gif" << QStringList{"anim.gif:*"};
  QTest::newRow("8 Animated Non Transparent")     << 8 << "anim.gif" << QStringList{"anim.gif:*"};
  // clang-format on
}

// The sample is at frame 2, so frames 1 and 2 have been drawn (their stored width is the row
// stride) and frame 3 has not.
void ExportWindowTest::eachForm() {
  QFETCH(int, entry);
  QFETCH(QString, chosen);
  QFETCH(QStringList, written);

  ExportViewer v;
  v.Open(files_.Sprite("sample.spr", SampleFrames()));
  QVERIFY(v.window.PlaybackToolbar().Click(PlaybackButton::kNext));
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();
  v.dialogs.Clear();
  v.Export(out / chosen.toStdString(), entry);

  QCOMPARE(v.dialogs.FileShows().size(), std::size_t{1});
  const ScriptedDialogs::FileShow& shown = v.dialogs.FileShows()[0];
  QCOMPARE(shown.mode, FileDialogMode::Save);
  QCOMPARE(shown.request.Title, std::string("Export Spr to..."));
  QCOMPARE(shown.request.Filter, std::string(kFilterLiteral));
  QVERIFY2(v.dialogs.Messages().empty(), v.dialogs.Messages().empty() ? "" : v.dialogs.Messages()[0].Text.c_str());
  QVERIFY(v.Idle());
  QCOMPARE(v.window.ExportCount(), 3);
  QCOMPARE(v.window.CurrentFrame(), 2.0);

  QStringList names;
  for (const QString& w : written) names << w.section(':', 0, 0);
  names.sort();
  QCOMPARE(FilesUnder(out), names);  // nothing else: no chosen file for a batch, no temporary file

  const bool transparent = entry == 2 || entry == 5 || entry == 7;
  for (const QString& w : written) {
    const fs::path file = out / w.section(':', 0, 0).toStdString();
    const QString frame = w.section(':', 1);
    if (frame == "*") {
      CheckAnimatedGif(file, transparent);
      continue;
    }
    const int k = frame.toInt();
    QVERIFY2(k >= 1 && k <= 3, qPrintable("no frame " + frame));
    if (entry == 1 || entry == 4) {
      const int w0 = kSizes[k - 1].w;
      CheckBmp(file, k, k <= 2 ? Stride(w0) : w0);  // a drawn frame's bitmap is as wide as its stride
    } else {
      CheckStillGif(file, k, transparent);
    }
    if (QTest::currentTestFailed()) return;
  }
}

void ExportWindowTest::batchNames_data() {
  QTest::addColumn<int>("frames");
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("chosen");  // inside the folder "out"
  QTest::addColumn<QStringList>("written");

  QStringList hundred;
  for (int i = 1; i <= 100; ++i) hundred << QString("out/many-%1.bmp").arg(i, 2, 10, QChar('0'));
  hundred.sort();
  QTest::newRow("100 frames: -01 to -99, then -100") << 100 << 4 << "many.bmp" << hundred;
  QTest::newRow("no extension: four characters cut anyway")
      << 3 << 4 << "walking" << QStringList{"out/wal-01.bmp", "out/wal-02.bmp", "out/wal-03.bmp"};
  QTest::newRow("All - Bitmap with a .gif name")
      << 3 << 4 << "walk.gif" << QStringList{"out/walk-01.bmp", "out/walk-02.bmp", "out/walk-03.bmp"};
  QTest::newRow("All - Gif with a .bmp name")
      << 2 << 6 << "walk.bmp" << QStringList{"out/walk-01.gif", "out/walk-02.gif"};
  // The cut stops at the folder, so the files stay in the chosen folder.
  QTest::newRow("file name shorter than four characters")
      << 2 << 5 << "ab" << QStringList{"out/-01.gif", "out/-02.gif"};
}

void ExportWindowTest::batchNames() {
  QFETCH(int, frames);
  QFETCH(int, entry);
  QFETCH(QString, chosen);
  QFETCH(QStringList, written);

  ExportViewer v;
  v.Open(files_.Sprite("batch.spr", NumberedFrames(frames)));
  const QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  fs::create_directory(root / "out");
  v.Export(root / "out" / chosen.toStdString(), entry);

  QVERIFY(v.dialogs.Messages().empty());
  QVERIFY(v.Idle());
  QCOMPARE(FilesUnder(root), written);
}

void ExportWindowTest::emptySpriteBatchWritesNothing_data() {
  QTest::addColumn<int>("entry");
  QTest::newRow("All - Bitmap") << 4;
  QTest::newRow("All - Gif Transparent") << 5;
  QTest::newRow("All - Gif Non Transparent") << 6;
}

void ExportWindowTest::emptySpriteBatchWritesNothing() {
  QFETCH(int, entry);
  ExportViewer v;
  v.Open(files_.Sprite("empty.spr", {}));
  QCOMPARE(v.window.Header().Count, 0);
  v.window.ExportCount() = 5;
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();
  v.dialogs.Clear();
  v.Export(out / "none.gif", entry);

  QVERIFY(v.dialogs.Messages().empty());
  QVERIFY(FilesUnder(out).isEmpty());
  QVERIFY(v.Idle());
  QCOMPARE(v.window.ExportCount(), 0);
}

// A frame 5 wide is 8 wide once drawn: its bitmap then shows the three padding columns, while
// its GIF is the same either way.
void ExportWindowTest::drawnFrameBmpIsStrideWide() {
  ExportViewer v;
  v.Open(files_.Sprite("drawn.spr", {SampleFrames()[1], SampleFrames()[0]}));  // 6 x 4, then 5 x 3
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();
  fs::create_directory(out / "before");
  fs::create_directory(out / "after");
  v.Export(out / "before" / "f.bmp", 4);
  v.Export(out / "before" / "f.gif", 5);
  QVERIFY(v.window.PlaybackToolbar().Click(PlaybackButton::kNext));  // draws the 5 x 3 frame
  v.Export(out / "after" / "f.bmp", 4);
  v.Export(out / "after" / "f.gif", 5);
  QVERIFY(v.dialogs.Messages().empty());

  const Bytes before = ReadFile(out / "before" / "f-02.bmp");
  const Bytes after = ReadFile(out / "after" / "f-02.bmp");
  QCOMPARE(Le32(before, 18), 5u);
  QCOMPARE(Le32(after, 18), 8u);
  Bytes patched = before;
  std::copy(after.begin() + 18, after.begin() + 22, patched.begin() + 18);
  QCOMPARE(patched, after);  // only the width field differs

  QImage drawn(QString::fromStdString((out / "after" / "f-02.bmp").string()));
  QCOMPARE(drawn.size(), QSize(8, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 5; x < 8; ++x) QCOMPARE(drawn.pixelIndex(x, y), 0);
  }
  QCOMPARE(ReadFile(out / "after" / "f-02.gif"), ReadFile(out / "before" / "f-02.gif"));
}

// Playback goes on while the animation is written: the writer lets events run before every
// frame, and ticks and clicks then change K and draw frames the writer has not reached yet. Only
// Open, Save and Export are held off, and the file is the one a stopped viewer writes.
void ExportWindowTest::playbackDuringAnimatedExport() {
  const std::string sprite = files_.Sprite("play.spr", SampleFrames());
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();

  ExportViewer stopped;
  stopped.Open(sprite);
  stopped.Export(out / "stopped.gif", 7);
  QCOMPARE(stopped.window.Frames()[1].Width, 6);  // frames 2 and 3 were never drawn
  QCOMPARE(stopped.window.Frames()[2].Width, 3);

  ExportViewer playing;
  playing.Open(sprite);
  QVERIFY(playing.Click("Loop"));
  QVERIFY(playing.Click("Play"));
  TickPump pump{playing};
  playing.window.AnimationTimer().blockSignals(true);
  pump.Post();
  playing.Export(out / "playing.gif", 7);
  pump.on = false;
  QCoreApplication::removePostedEvents(&playing.window, QEvent::MetaCall);
  playing.window.AnimationTimer().blockSignals(false);

  QCOMPARE(pump.ticks, 3);  // events ran once before each of the three frames
  QVERIFY(pump.navigated);
  QVERIFY(pump.paletteShown);
  // Last, then ticks with Loop on: 3 -> 1, 2, 3. Frames 2 and 3 were drawn before the writer
  // reached them.
  QCOMPARE(pump.framesShown, (std::vector<double>{1, 2, 3}));
  QCOMPARE(playing.window.Frames()[1].Width, 8);
  QCOMPARE(playing.window.Frames()[2].Width, 4);
  QVERIFY(pump.busyEveryTime);
  QVERIFY(!pump.secondExportStarted);
  QVERIFY(playing.dialogs.Messages().empty());
  QVERIFY(playing.Idle());
  QVERIFY(playing.window.AnimationTimer().Enabled());
  QCOMPARE(ReadFile(out / "playing.gif"), ReadFile(out / "stopped.gif"));
  CheckAnimatedGif(out / "playing.gif", true);
}

// Between the numbered files of a batch the window lets events run: playback goes on and the
// caption counts the files. The frames it draws meanwhile are drawn from copies, so the BMP files
// (whose width field is the stored Width) are those of an export made with playback stopped, and
// the drawn frames are widened once the export ends. A warning is shown under the busy caption.
void ExportWindowTest::playbackAndProgressDuringBatchExport() {
  const std::string sprite = files_.Sprite("batch.spr", SampleFrames());
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();

  ExportViewer stopped;
  stopped.Open(sprite);
  stopped.Export(out / "stopped.bmp", 4);

  ExportViewer playing;
  playing.window.SetProgressDelay(0);
  playing.Open(sprite);
  QVERIFY(playing.Click("Loop"));
  QVERIFY(playing.Click("Play"));
  playing.window.AnimationTimer().blockSignals(true);
  QStringList captions;
  std::vector<double> framesShown;
  bool on = true;
  std::function<void()> post = [&] {
    QMetaObject::invokeMethod(
        &playing.window,
        [&] {
          if (!on) return;
          const QString caption = playing.window.windowTitle();
          if (captions.isEmpty() || captions.back() != caption) captions << caption;
          playing.window.AnimationTick();
          framesShown.push_back(playing.window.CurrentFrame());
          post();
        },
        Qt::QueuedConnection);
  };
  post();
  playing.Export(out / "playing.bmp", 4);
  on = false;
  QCoreApplication::removePostedEvents(&playing.window, QEvent::MetaCall);
  playing.window.AnimationTimer().blockSignals(false);

  // Events ran after each of the three files (and once when the export dialog closed, before the
  // writing began): frames 2, 3 and 1 were drawn while the files were written.
  QVERIFY2(framesShown.size() >= 3, qPrintable(QString::number(framesShown.size())));
  QCOMPARE(captions.front(), QString("1 of 3 - Pellmire - Viewer Spr - Writting"));
  QCOMPARE(captions.back(), QString("3 of 3 - Pellmire - Viewer Spr - Writting"));
  QVERIFY(playing.Idle());
  for (const char* name : {"-01.bmp", "-02.bmp", "-03.bmp"}) {
    QVERIFY2(ReadFile(out / (std::string("playing") + name)) == ReadFile(out / (std::string("stopped") + name)), name);
  }
  QCOMPARE(playing.window.Frames()[1].Width, 8);  // drawn during the export, widened after it
  QCOMPARE(playing.window.Frames()[2].Width, 4);
  QCOMPARE(stopped.window.Frames()[1].Width, 6);  // never drawn

  // A failure after the count was shown: the warning stands under the busy caption itself.
  fs::create_directory(out / "taken-02.bmp");
  std::vector<std::string> shownUnder;
  playing.dialogs.WhileOpen = [&] { shownUnder.push_back(playing.Caption()); };
  playing.Export(out / "taken.bmp", 4);
  QCOMPARE(shownUnder, (std::vector<std::string>{kAppTitle, kWritingCaption}));  // the dialog, the warning
  QCOMPARE(playing.dialogs.Messages().back().Title, std::string("Error de escritura"));
  QVERIFY(playing.Idle());
}

void ExportWindowTest::writerFailure_data() {
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("chosen");  // relative to the output folder
  QTest::addColumn<QString>("named");   // the path the message names

  // clang-format off
  QTest::newRow("Bitmap into a missing folder")        << 1 << "missing/a.bmp" << "missing/a.bmp";
  QTest::newRow("Gif onto an existing folder")         << 2 << "taken"         << "taken";
  QTest::newRow("All - Gif into a missing folder")     << 5 << "missing/a.gif" << "missing/a-01.gif";
  QTest::newRow("All - Bitmap onto a folder's name")   << 4 << "taken.bmp"     << "taken-02.bmp";
  QTest::newRow("Animated into a missing folder")      << 8 << "missing/a.gif" << "missing/a.gif";
  // clang-format on
}

void ExportWindowTest::writerFailure() {
  QFETCH(int, entry);
  QFETCH(QString, chosen);
  QFETCH(QString, named);

  ExportViewer v;
  v.Open(files_.Sprite("fail.spr", SampleFrames()));
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();
  fs::create_directory(out / "taken");
  fs::create_directory(out / "taken-02.bmp");  // the second file of a batch cannot be written
  v.dialogs.Clear();
  QStringList seen;  // the window each time a dialog or box is open: the export dialog, then the warning
  v.dialogs.WhileOpen = [&] {
    const bool exportEnabled = v.window.FileToolbar().ButtonEnabled(FileButton::kExport);
    seen << QString::fromStdString(v.Caption()) + (exportEnabled ? " +" : " -");
  };
  v.Export(out / chosen.toStdString(), entry);

  QCOMPARE(seen, (QStringList{"Pellmire - Viewer Spr +", "Pellmire - Viewer Spr - Writting -"}));
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{1});
  const Message& m = v.dialogs.Messages()[0];
  QCOMPARE(m.Title, std::string("Error de escritura"));
  QCOMPARE(m.Icon, MessageIcon::Warning);
  const std::string lead = "Ocurrió un error mientras se intentaba escribir el fichero\n";
  QCOMPARE(m.Text.substr(0, lead.size()), lead);
  const std::string where = (out / named.toStdString()).string() + ": ";
  QVERIFY2(m.Text.find(where) == lead.size(), m.Text.c_str());
  QVERIFY(m.Text.size() > lead.size() + where.size());  // and the reason
  QVERIFY(v.Idle());
  const QStringList expected = entry == 4 ? QStringList{"taken-01.bmp"} : QStringList{};
  QCOMPARE(FilesUnder(out), expected);  // the batch stops at the file it could not write
}

void ExportWindowTest::failedWriteKeepsTheOldFile_data() {
  QTest::addColumn<int>("entry");
  QTest::newRow("Bitmap") << 1;
  QTest::newRow("Gif Non Transparent") << 3;
  QTest::newRow("Animated Transparent") << 7;
}

void ExportWindowTest::failedWriteKeepsTheOldFile() {
  QFETCH(int, entry);
  ExportViewer v;
  v.Open(files_.Sprite("full.spr", SampleFrames()));
  const QTemporaryDir dir;
  const fs::path out = dir.path().toStdString();
  const Bytes old(3000, 0xA5);  // longer than any new file
  std::ofstream(out / "old.img", std::ios::binary)
      .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));

  // Every write fails with "No space left on device".
  testing_support::FaultLayer full;
  full.Fail({.op = testing_support::FileOp::Write, .error = ENOSPC});
  {
    const ScopedFileLayer failing(full);
    v.Export(out / "old.img", entry);
  }
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{1});
  QVERIFY2(v.dialogs.Messages()[0].Text.find(std::strerror(ENOSPC)) != std::string::npos,
           v.dialogs.Messages()[0].Text.c_str());
  QVERIFY(v.Idle());
  QCOMPARE(FilesUnder(out), QStringList{"old.img"});
  QCOMPARE(ReadFile(out / "old.img"), old);

  v.dialogs.Clear();
  v.Export(out / "old.img", entry);  // with room again, the file is replaced whole
  QVERIFY(v.dialogs.Messages().empty());
  QVERIFY(ReadFile(out / "old.img").size() < old.size());
}

// The program's own save dialog asks before it replaces the chosen file, for the entries that
// write it; "No" goes back to the dialog. The batch entries never write the chosen name, and
// Save writes nothing: choosing an existing name there asks nothing.
void ExportWindowTest::saveDialogAsksBeforeReplacing_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<int>("entry");
  QTest::addColumn<QList<int>>("notWritten");
  QTest::addColumn<bool>("asks");
  const QList<int> numbered{4, 5, 6};
  QTest::newRow("2 Gif Transparent asks") << kFilterLiteral << 2 << numbered << true;
  QTest::newRow("8 Animated Non Transparent asks") << kFilterLiteral << 8 << numbered << true;
  QTest::newRow("4 All - Bitmap does not") << kFilterLiteral << 4 << numbered << false;
  QTest::newRow("5 All - Gif Transparent does not") << kFilterLiteral << 5 << numbered << false;
  QTest::newRow("Save does not") << "Sprite |*.spr" << 1 << QList<int>{1} << false;
}

void ExportWindowTest::saveDialogAsksBeforeReplacing() {
  QFETCH(QString, filter);
  QFETCH(int, entry);
  QFETCH(QList<int>, notWritten);
  QFETCH(bool, asks);
  const QTemporaryDir dir;
  const QString existing = dir.filePath("walk.gif");
  std::ofstream(existing.toStdString()) << "old";

  QtDialogs dialogs(kAppTitle);
  QStringList asked;
  int replies = 0;  // the first question is answered No, the second Yes
  QStringList labelsShown;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    // Each answer is queued, so that this timer's slot has returned before the next modal loop.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      asked << box->text();
      QAbstractButton* reply = box->button(replies++ == 0 ? QMessageBox::No : QMessageBox::Yes);
      QMetaObject::invokeMethod(reply, &QAbstractButton::click, Qt::QueuedConnection);
    } else if (auto* fileDialog = qobject_cast<QFileDialog*>(modal); fileDialog && fileDialog->isVisible()) {
      labelsShown.clear();
      if (auto* combo = fileDialog->findChild<QComboBox*>("fileTypeCombo")) {
        for (int i = 0; i < combo->count(); ++i) labelsShown << combo->itemText(i);
      }
      fileDialog->selectNameFilter(fileDialog->nameFilters().at(entry - 1));
      fileDialog->selectFile(existing);
      QMetaObject::invokeMethod(fileDialog, "accept", Qt::QueuedConnection);  // the Save button
    }
  });
  driver.start();
  FileDialogRequest request{"Export Spr to...", filter.toStdString()};
  request.entriesNotWritten.assign(notWritten.begin(), notWritten.end());
  const FileDialogAnswer answer = dialogs.ShowSave(request);
  driver.stop();

  QCOMPARE(asked.size(), asks ? 2 : 0);
  if (asks) QVERIFY2(asked[0].contains("already exists"), qPrintable(asked[0]));
  QCOMPARE(QString::fromStdString(answer.FileName), existing);
  QCOMPARE(answer.FilterIndex, entry);
  QCOMPARE(ReadFile(existing.toStdString()), (Bytes{'o', 'l', 'd'}));  // asking writes nothing
  // The entries read as the filter's labels, with no pattern after them (trailing blanks aside).
  QStringList labels;
  for (const FilterEntry& e : ParseFilter(filter.toStdString())) labels << QString::fromStdString(e.label).trimmed();
  QCOMPARE(labelsShown, labels);
}

// A batch that would replace numbered files asks once, listing them; No writes nothing. The
// dialog's own question never comes for the batch entries (they pass 4, 5 and 6 as not written).
void ExportWindowTest::numberedFilesAskOnce_data() {
  QTest::addColumn<int>("entry");
  QTest::addColumn<QStringList>("existing");
  QTest::addColumn<bool>("reply");
  QTest::addColumn<QString>("question");
  const QString some = "2 of the 3 files to write already exist:\nwalk-01.gif\nwalk-03.gif\n\nReplace them?";
  QTest::newRow("none exist") << 5 << QStringList{} << true << "";
  QTest::newRow("some exist, Yes") << 5 << QStringList{"walk-01.gif", "walk-03.gif"} << true << some;
  QTest::newRow("some exist, No") << 5 << QStringList{"walk-01.gif", "walk-03.gif"} << false << some;
  QTest::newRow("one exists, No") << 4 << QStringList{"walk-02.bmp"} << false
                                  << "1 of the 3 files to write already exists:\nwalk-02.bmp\n\nReplace it?";
  QTest::newRow("only the chosen name exists") << 6 << QStringList{"walk.gif"} << true << "";
  QTest::newRow("single file: the dialog asked") << 2 << QStringList{"walk.gif"} << true << "";
}

void ExportWindowTest::numberedFilesAskOnce() {
  QFETCH(int, entry);
  QFETCH(QStringList, existing);
  QFETCH(bool, reply);
  QFETCH(QString, question);
  ExportViewer v;
  v.Open(files_.Sprite("ask.spr", SampleFrames()));
  const QTemporaryDir out;
  const fs::path folder = out.path().toStdString();
  for (const QString& name : existing) std::ofstream(folder / name.toStdString()) << "old";
  v.dialogs.Clear();
  v.dialogs.Reply(reply);
  v.Export(folder / "walk.gif", entry);

  QCOMPARE(v.dialogs.FileShows().at(0).request.entriesNotWritten, (std::vector<int>{4, 5, 6}));
  QVERIFY(v.dialogs.Messages().empty());
  QVERIFY(v.Idle());
  if (question.isEmpty()) {
    QVERIFY(v.dialogs.Questions().empty());
  } else {
    QCOMPARE(v.dialogs.Questions().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(v.dialogs.Questions()[0].Text), question);
    QCOMPARE(v.dialogs.Questions()[0].Icon, MessageIcon::Question);
  }
  const bool writes = question.isEmpty() || reply;
  for (const QString& name : existing) {
    const bool old = ReadFile(folder / name.toStdString()) == Bytes{'o', 'l', 'd'};
    const bool written = entry == 2 ? name == "walk.gif" : name != "walk.gif";
    QVERIFY2(old == !(writes && written), qPrintable(name));
  }
  if (entry != 2 && !writes) QCOMPARE(FilesUnder(folder).size(), existing.size());
  if (entry != 2 && writes) QCOMPARE(FilesUnder(folder).size(), 3 + (existing.contains("walk.gif") ? 1 : 0));
}

// What the window shows while it writes, step by step as it happens: the caption first, then the
// Open, Save and Export buttons in that order; afterwards the same in the same order.
class StepLog : public QObject {
 public:
  explicit StepLog(MainWindow& window) : window_(window) {
    window.installEventFilter(this);
    for (const int index : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
      window.FileToolbar().ButtonWidget(index)->installEventFilter(this);
    }
  }
  QStringList steps;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::WindowTitleChange) {
      steps << "caption " + window_.windowTitle();
    } else if (event->type() == QEvent::EnabledChange) {
      for (const int index : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
        QWidget* button = window_.FileToolbar().ButtonWidget(index);
        if (watched == button) steps << (button->isEnabled() ? "enable " : "disable ") + QString::number(index);
      }
    }
    return false;
  }

 private:
  MainWindow& window_;
};

void ExportWindowTest::busyFramingInItsOrder() {
  ExportViewer v;
  v.Open(files_.Sprite("framing.spr", SampleFrames()));
  const QStringList framing{"caption Pellmire - Viewer Spr - Writting", "disable 1", "disable 4", "disable 5",
                            "caption Pellmire - Viewer Spr",            "enable 1",  "enable 4",  "enable 5"};
  StepLog log(v.window);
  v.Export(files_.Path("framing.gif"), 2);
  QCOMPARE(log.steps, framing);
  log.steps.clear();
  v.Export(files_.Path("no-folder/framing.gif"), 2);  // a failed write ends the same way
  QCOMPARE(log.steps, framing);
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{1});
}

// The program's one encoder state, as viewer/viewer_main.cpp wires it: the image count carries over
// from export to export, past the wrap of the 512th image, and every dialog entry writes its form.
// The model replays the same exports through the writers with one state of its own.
void ExportWindowTest::programWiringSharesOneEncoderState() {
  std::vector<ArtFrame> art;
  for (int k = 0; k < 200; ++k) art.push_back({1, 1, {static_cast<std::uint8_t>(k % 7)}, {}});
  ScriptedDialogs dialogs;
  ViewerProgram program(dialogs);
  dialogs.Answer(files_.Sprite("wiring.spr", art));
  QVERIFY(program.window.FileToolbar().Click(FileButton::kOpen));
  const SprHeader header = program.window.Header();
  const SprFrames frames = program.window.Frames();  // as drawn: frame 1 is stride wide

  GifEncoderState model;
  const QTemporaryDir out;
  const QTemporaryDir expected;
  const auto check = [&](int entry, const std::string& name, const std::vector<std::string>& written) {
    dialogs.Answer(out.filePath(QString::fromStdString(name)).toStdString(), entry);
    QVERIFY(program.window.FileToolbar().Click(FileButton::kExport));
    QVERIFY2(dialogs.Messages().empty(), dialogs.Messages().empty() ? "" : dialogs.Messages().back().Text.c_str());
    for (std::size_t i = 0; i < written.size(); ++i) {
      const std::string want = expected.filePath("model").toStdString();
      const SprFrame& frame = entry <= 3 ? frames[0] : frames[i];
      switch (entry) {
        case 1: case 4: QVERIFY(testing_support::WriteBmp(header, frame, want).ok); break;
        case 2: case 5: QVERIFY(testing_support::WriteGif(model, header, frame, want, true).ok); break;
        case 3: case 6: QVERIFY(testing_support::WriteGif(model, header, frame, want, false).ok); break;
        default: QVERIFY(testing_support::WriteAnimation(model, header, frames, want, 200, entry == 7, {}).ok); break;
      }
      const std::string got = out.filePath(QString::fromStdString(written[i])).toStdString();
      QVERIFY2(ReadFile(got) == ReadFile(want), got.c_str());
    }
    QCOMPARE(program.gif.ImageCount(), model.ImageCount());
  };
  const auto batch = [](const std::string& stem, const char* extension) {
    std::vector<std::string> names;
    for (int i = 1; i <= 200; ++i) names.push_back(BatchFileName(stem, i, extension));
    return names;
  };
  for (int round = 1; round <= 3; ++round) check(7, "anim" + std::to_string(round) + ".gif", {"anim" + std::to_string(round) + ".gif"});
  QVERIFY2(program.gif.ImageCount() < 600, "the count has wrapped");
  check(1, "one.bmp", {"one.bmp"});
  check(2, "one89.gif", {"one89.gif"});
  check(3, "one87.gif", {"one87.gif"});
  check(4, "bmps.bmp", batch("bmps.bmp", ".bmp"));
  check(5, "g89s.gif", batch("g89s.gif", ".gif"));
  check(6, "g87s.gif", batch("g87s.gif", ".gif"));
  check(7, "a89.gif", {"a89.gif"});
  check(8, "a87.gif", {"a87.gif"});
}

QTEST_MAIN(ExportWindowTest)
#include "export_window_test.moc"
