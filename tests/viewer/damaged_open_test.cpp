// Damaged SPR files opened through the main window while another sprite is shown and playing, or
// at start before any: one warning that says why, and nothing else changes - not the sprite, the
// counters, the display, the buttons, the playback or the palette window (not loaded at start).
// The next good Open then works.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QAction>
#include <QTest>

#include "sprite/spr_reader.h"
#include "viewer/app_texts.h"
#include "viewer/messages.h"
#include "viewer/palette_window.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

// Everything the user can see or use, compared as a whole before and after the damaged open.
struct Shown {
  std::string caption, tooltip, panel1, panel2, panel3;
  double n = 0, k = 0;
  std::vector<bool> fileButtons;
  std::vector<int> playbackValues;
  bool playbackToolbar = false, viewPalette = false, action = false, playing = false;
  QImage display;
  PlatformColor back = 0;
  bool paletteLoaded = false, paletteVisible = false;
  std::vector<PlatformColor> paletteBoxes;
  bool operator==(const Shown&) const = default;
};

Shown Take(Viewer& v) {
  MainWindow& w = v.window;
  Shown s{v.Caption(), w.Display().ToolTipText(), v.Panel(1), v.Panel(2), v.Panel(3), w.FrameCount(), w.CurrentFrame(),
          {}, {}, w.PlaybackToolbar().isEnabled(), w.ViewPaletteItem().isEnabled(), w.ActionItem().isEnabled(),
          w.AnimationTimer().Enabled(), w.Display().Image().copy(), w.Display().BackColor(),
          w.LoadedPaletteWindow() != nullptr,
          w.LoadedPaletteWindow() != nullptr && w.LoadedPaletteWindow()->isVisible(), {}};
  for (const int i : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
    s.fileButtons.push_back(w.FileToolbar().ButtonEnabled(i));
  }
  for (const int i : {PlaybackButton::kPlay, PlaybackButton::kPause, PlaybackButton::kLoop}) {
    s.playbackValues.push_back(w.PlaybackToolbar().Value(i));
  }
  if (w.LoadedPaletteWindow() != nullptr) {
    for (const int i : {0, 1, 128, 255}) s.paletteBoxes.push_back(w.LoadedPaletteWindow()->ColorBox(i).BackColor());
  }
  return s;
}

// The centre of an 8 x 6 frame on the display of the 284 x 350 window.
constexpr int kMidX = 142;
constexpr int kMidY = 116;

void Put16(Bytes& bytes, std::size_t at, std::int16_t value) {
  bytes[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

ArtFrame Packed(std::int16_t w, std::int16_t h, Bytes packed) { return {w, h, {}, std::move(packed)}; }

}  // namespace

class DamagedOpenTest : public QObject {
  Q_OBJECT

 private slots:
  void damagedFileLeavesTheViewerAsItWas_data();
  void damagedFileLeavesTheViewerAsItWas();

 private:
  // Writes the fixture a row names and returns the path to open.
  std::string Fixture(const QString& kind);
  SpriteFiles files_;
};

void DamagedOpenTest::damagedFileLeavesTheViewerAsItWas_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");  // a part of the second line of the warning
  QTest::addColumn<bool>("openFirst");  // false: opened at start, before any sprite
  QTest::newRow("missing file") << "missing" << "cannot be opened" << true;
  QTest::newRow("unreadable file") << "unreadable" << "cannot be opened" << true;
  QTest::newRow("a folder") << "folder" << "is a folder" << true;
  QTest::newRow("empty file") << "empty" << "shorter than" << true;
  QTest::newRow("shorter than its palette") << "short" << "shorter than" << true;
  QTest::newRow("negative frame count") << "negativeCount" << "negative" << true;
  QTest::newRow("negative width") << "negativeWidth" << "negative size" << true;
  QTest::newRow("negative height") << "negativeHeight" << "negative size" << true;
  QTest::newRow("negative packed size") << "negativePacked" << "negative size" << true;
  QTest::newRow("ends before all frame records") << "countPastRecords" << "ends inside" << true;
  QTest::newRow("packed data runs past the end") << "packedPastEnd" << "ends inside" << true;
  QTest::newRow("width 0 with pixel data") << "zeroWidth" << "holds pixel data" << true;
  QTest::newRow("height 0 with pixel data") << "zeroHeight" << "holds pixel data" << true;
  QTest::newRow("shorter than its palette, at start") << "short" << "shorter than" << false;
}

std::string DamagedOpenTest::Fixture(const QString& kind) {
  const Bytes palette = tools::RampFilePalette();
  const std::string name = kind.toStdString() + ".spr";
  if (kind == "missing") return files_.Path(name);
  if (kind == "unreadable") {
    const std::string path = files_.Sprite(name, NumberedFrames(1));
    ::chmod(path.c_str(), 0);
    return path;
  }
  if (kind == "folder") {
    std::filesystem::create_directory(files_.Path(name));
    return files_.Path(name);
  }
  if (kind == "empty") return files_.Write(name, {});
  if (kind == "short") {
    Bytes bytes = tools::BuildSpr({}, palette);
    bytes.resize(1023);  // one byte short of the palette alone
    return files_.Write(name, bytes);
  }
  if (kind == "negativeCount") {
    tools::SprLayout layout;
    layout.Count = -1;
    return files_.Sprite(name, NumberedFrames(2), palette, layout);
  }
  if (kind == "negativeWidth") return files_.Sprite(name, {Packed(-3, 2, {1, 2})});
  if (kind == "negativeHeight") return files_.Sprite(name, {Packed(3, -2, {1, 2})});
  if (kind == "negativePacked" || kind == "packedPastEnd") {
    Bytes bytes = tools::BuildSpr({Packed(4, 4, {1, 2})}, palette);
    Put16(bytes, 12, kind == "negativePacked" ? std::int16_t{-2} : std::int16_t{5000});  // the packed size field
    return files_.Write(name, bytes);
  }
  if (kind == "countPastRecords") {
    // The count claims more records than the file holds: read on through an all-zero palette,
    // the records are 0 x 0 and empty until the file ends inside one.
    tools::SprLayout layout;
    layout.Count = 200;
    return files_.Write(name, tools::BuildSpr({}, Bytes(1024, 0), layout));
  }
  if (kind == "zeroWidth") return files_.Sprite(name, {Packed(0, 2, {1, 2, 3})});
  if (kind == "zeroHeight") return files_.Sprite(name, {Packed(4, 0, {1, 2, 3})});
  qFatal("no fixture %s", qPrintable(kind));
}

void DamagedOpenTest::damagedFileLeavesTheViewerAsItWas() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QFETCH(bool, openFirst);
  if (kind == "unreadable" && ::geteuid() == 0) QSKIP("root reads every file");

  // Unless the row opens at start: a sprite whose frames are not a multiple of 4 wide, so drawing
  // has widened the ones shown; frame 2 is current, playback runs in a loop and the palette
  // window is open.
  Viewer v;
  if (openFirst) {
    v.Open(files_.Sprite("good.spr", {Solid(6, 5, 21), Solid(6, 5, 22), Solid(6, 5, 23)}));
    QVERIFY(v.Click("Next"));
    QVERIFY(v.Click("Loop"));
    QVERIFY(v.Click("Play"));
    v.window.ViewPaletteClick();
    v.dialogs.Clear();
  }
  const Shown before = Take(v);
  const SprHeader headerBefore = v.window.Header();
  const SprFrames framesBefore = v.window.Frames();
  if (openFirst) QCOMPARE(framesBefore[1].Width, 8);  // drawn, so widened

  v.Open(Fixture(kind));

  const auto& messages = v.dialogs.Messages();
  QCOMPARE(messages.size(), std::size_t{1});
  QCOMPARE(messages[0].Icon, MessageIcon::Warning);
  QCOMPARE(messages[0].Title, std::string(kOpenErrorTitle));
  const QStringList lines = QString::fromStdString(messages[0].Text).split('\n');
  QCOMPARE(lines.size(), 2);
  QCOMPARE(lines[0], QString(kOpenErrorText));
  QVERIFY2(lines[1].contains(reason), qPrintable(lines[1]));

  QVERIFY(Take(v) == before);
  QVERIFY(v.window.Header() == headerBefore);
  QVERIFY(v.window.Frames() == framesBefore);

  // The next good Open works as any Open does.
  v.dialogs.Clear();
  v.Open(files_.Sprite("next.spr", {Solid(8, 6, 40), Solid(8, 6, 41)}));
  QVERIFY(v.dialogs.Messages().empty());
  QCOMPARE(v.Caption(), std::string(kAppTitle));
  QCOMPARE(v.Panel(1), std::string("Total Frames :  2"));
  QCOMPARE(v.Panel(2), std::string("Current Frame : 1"));
  QCOMPARE(v.window.Header().Count, 2);
  QCOMPARE(v.window.Frames().size(), std::size_t{3});
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(40));
  for (const int i : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
    QVERIFY(v.window.FileToolbar().ButtonEnabled(i));
  }
}

QTEST_MAIN(DamagedOpenTest)
#include "damaged_open_test.moc"
