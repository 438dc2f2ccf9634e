// The main window's keys, wheel, zoom and pan: each key does what its button does (and nothing
// while that button is disabled), the wheel steps frames, zoom and pan keep to their bounds, the
// display's tooltip tells the frame's size and the zoom, and zoom never changes what is exported.
#include <fstream>
#include <iterator>

#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include "viewer/app_texts.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

// What a key or a click can change, compared as a whole.
struct State {
  double k = 0;
  bool playing = false;
  std::vector<int> values;  // Play, Pause, Loop
  std::vector<std::string> fileShows;
  std::vector<std::string> messages;
  bool menuShown = false;
  bool operator==(const State&) const = default;
};

State Take(Viewer& v) {
  State s{v.window.CurrentFrame(), v.window.AnimationTimer().Enabled(), {}, {}, {}, v.window.ContextMenu().isVisible()};
  for (const int i : {PlaybackButton::kPlay, PlaybackButton::kPause, PlaybackButton::kLoop}) {
    s.values.push_back(v.window.PlaybackToolbar().Value(i));
  }
  for (const auto& f : v.dialogs.FileShows()) s.fileShows.push_back(f.request.Title);
  for (const auto& m : v.dialogs.Messages()) s.messages.push_back(m.Title);
  return s;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Wheel(PictureBox& box, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(box.width() / 2.0, box.height() / 2.0);
  QWheelEvent event(at, box.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(&box, &event);
}

void Drag(PictureBox& box, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, box.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &press);
  QMouseEvent move(QEvent::MouseMove, to, box.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, box.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &release);
}

}  // namespace

class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  void keyDoesWhatItsButtonDoes_data();
  void keyDoesWhatItsButtonDoes();
  void keyOfADisabledButtonDoesNothing_data();
  void keyOfADisabledButtonDoesNothing();
  void wheelStepsFramesAndZooms();
  void zoomKeysAndBounds();
  void panningByKeysAndDragging();
  void tooltipTellsSizeAndZoom();
  void zoomNeverChangesTheExport();

 private:
  SpriteFiles files_;
};

// Each row: a key, and what the user would do instead - a button (toolbar "rep" or "spr" and its
// index), or "menu" (a right click on the picture) or "keys" (the list of keys).
void KeysTest::keyDoesWhatItsButtonDoes_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("bar");
  QTest::addColumn<int>("index");
  const int none = Qt::NoModifier;
  const int ctrl = Qt::ControlModifier;
  const int shift = Qt::ShiftModifier;
  QTest::newRow("Left: Prev") << int(Qt::Key_Left) << none << "rep" << 6;
  QTest::newRow("Right: Next") << int(Qt::Key_Right) << none << "rep" << 7;
  QTest::newRow("Home: First") << int(Qt::Key_Home) << none << "rep" << 5;
  QTest::newRow("End: Last") << int(Qt::Key_End) << none << "rep" << 8;
  QTest::newRow("Space: Play") << int(Qt::Key_Space) << none << "rep" << PlaybackButton::kPlay;
  QTest::newRow("L: Loop") << int(Qt::Key_L) << none << "rep" << PlaybackButton::kLoop;
  QTest::newRow("Ctrl+O: Open") << int(Qt::Key_O) << ctrl << "spr" << FileButton::kOpen;
  QTest::newRow("Ctrl+S: Save") << int(Qt::Key_S) << ctrl << "spr" << FileButton::kSave;
  QTest::newRow("Ctrl+E: Export") << int(Qt::Key_E) << ctrl << "spr" << FileButton::kExport;
  QTest::newRow("Menu: the picture's menu") << int(Qt::Key_Menu) << none << "menu" << 0;
  QTest::newRow("Shift+F10: the picture's menu") << int(Qt::Key_F10) << shift << "menu" << 0;
  QTest::newRow("F1: the keys") << int(Qt::Key_F1) << none << "keys" << 0;
  QTest::newRow("?: the keys") << int(Qt::Key_Question) << shift << "keys" << 0;
}

void KeysTest::keyDoesWhatItsButtonDoes() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, bar);
  QFETCH(int, index);
  const std::string path = files_.Sprite("keys.spr", NumberedFrames(3));
  const auto prepared = [&](Viewer& v) {
    v.window.show();
    v.Open(path);
    QVERIFY(v.Click("Next"));  // K = 2, so that every step shows
    v.dialogs.Clear();
  };
  Viewer byKey;
  prepared(byKey);
  Viewer byHand;
  prepared(byHand);
  QTest::keyClick(&byKey.window, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
  if (bar == "rep") QVERIFY(byHand.window.PlaybackToolbar().Click(index));
  if (bar == "spr") QVERIFY(byHand.window.FileToolbar().Click(index));
  if (bar == "menu") byHand.window.DisplayMouseDown(Qt::RightButton);
  const State got = Take(byKey);
  const State want = Take(byHand);
  if (bar == "keys") {
    QCOMPARE(got.messages, std::vector<std::string>{"Pellmire - Keys"});
    QVERIFY(QString::fromStdString(byKey.dialogs.Messages()[0].Text).contains("Ctrl+Plus"));
  } else {
    QVERIFY(got == want);
    const std::vector<int> untouched{0, 1, 0};
    const bool didSomething = got.k != 2.0 || got.playing || got.values != untouched || !got.fileShows.empty() || got.menuShown;
    QVERIFY(didSomething);
  }
  byKey.window.ContextMenu().hide();
  byHand.window.ContextMenu().hide();

  // Space again pauses, as the Pause button does.
  if (key == Qt::Key_Space) {
    QTest::keyClick(&byKey.window, Qt::Key_Space);
    QVERIFY(byHand.window.PlaybackToolbar().Click(PlaybackButton::kPause));
    QVERIFY(Take(byKey) == Take(byHand));
    QVERIFY(!byKey.window.AnimationTimer().Enabled());
  }
}

void KeysTest::keyOfADisabledButtonDoesNothing_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("when");
  const int none = Qt::NoModifier;
  const int ctrl = Qt::ControlModifier;
  const QString before("before Open");
  QTest::newRow("Right before Open") << int(Qt::Key_Right) << none << before;
  QTest::newRow("End before Open") << int(Qt::Key_End) << none << before;
  QTest::newRow("Space before Open") << int(Qt::Key_Space) << none << before;
  QTest::newRow("L before Open") << int(Qt::Key_L) << none << before;
  QTest::newRow("Ctrl+S before Open") << int(Qt::Key_S) << ctrl << before;
  QTest::newRow("Ctrl+E before Open") << int(Qt::Key_E) << ctrl << before;
  QTest::newRow("Ctrl+Plus before Open") << int(Qt::Key_Plus) << ctrl << before;
  // Playback stays usable while the window writes; the file buttons do not.
  const QString busy("while busy");
  QTest::newRow("Ctrl+O while busy") << int(Qt::Key_O) << ctrl << busy;
  QTest::newRow("Ctrl+S while busy") << int(Qt::Key_S) << ctrl << busy;
  QTest::newRow("Ctrl+E while busy") << int(Qt::Key_E) << ctrl << busy;
}

void KeysTest::keyOfADisabledButtonDoesNothing() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, when);
  Viewer v;
  v.window.show();
  if (when == "while busy") {
    v.Open(files_.Sprite("busy.spr", NumberedFrames(3)));
    v.window.BeginBusy();
  }
  v.dialogs.Clear();
  const State before = Take(v);
  const int zoomBefore = v.window.View().zoom;
  QTest::keyClick(&v.window, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
  QVERIFY(Take(v) == before);
  QCOMPARE(v.window.View().zoom, zoomBefore);
}

void KeysTest::wheelStepsFramesAndZooms() {
  Viewer v;
  v.window.show();
  Wheel(v.window.Display(), -120);  // before Open: the Next button is disabled
  QCOMPARE(v.window.CurrentFrame(), 0.0);
  v.Open(files_.Sprite("wheel.spr", NumberedFrames(3)));
  Wheel(v.window.Display(), -120);  // towards the user: next
  QCOMPARE(v.window.CurrentFrame(), 2.0);
  Wheel(v.window.Display(), -60);  // half a notch does nothing yet...
  QCOMPARE(v.window.CurrentFrame(), 2.0);
  Wheel(v.window.Display(), -60);  // ...the other half steps
  QCOMPARE(v.window.CurrentFrame(), 3.0);
  Wheel(v.window.Display(), 240);  // two notches away: back two
  QCOMPARE(v.window.CurrentFrame(), 1.0);
  Wheel(v.window.Display(), 120, Qt::ControlModifier);
  QCOMPARE(v.window.View().zoom, 2);
  QCOMPARE(v.window.CurrentFrame(), 1.0);
  Wheel(v.window.Display(), -120, Qt::ControlModifier);
  QCOMPARE(v.window.View().zoom, 1);
}

// Zoom from 1x to 8x and no further, each step the 1x picture enlarged and placed by the rule;
// below 1x, to 1/4.
void KeysTest::zoomKeysAndBounds() {
  Viewer v;
  v.window.show();
  v.Open(files_.Sprite("zoom.spr", {Solid(8, 6, 30)}));
  const QImage plain = v.window.Display().Image().copy();
  for (int zoom = 2; zoom <= 9; ++zoom) {
    QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
    const int z = std::min(zoom, 8);
    QCOMPARE(v.window.View().zoom, z);
    const int x = static_cast<int>(std::floor(284 / 2.0 - 8.0 * z / 2.0));
    const int y = static_cast<int>(std::floor(350 / 3.0 - 6.0 * z / 2.0));
    QCOMPARE(v.ShownColorAt(x, y), RampColor(30));
    QCOMPARE(v.ShownColorAt(x + 8 * z - 1, y + 6 * z - 1), RampColor(30));
    QCOMPARE(v.ShownColorAt(x - 1, y), v.window.Display().BackColor());
    QCOMPARE(v.ShownColorAt(x + 8 * z, y + 6 * z), v.window.Display().BackColor());
  }
  QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(v.window.View().zoom, 7);
  QTest::keyClick(&v.window, Qt::Key_Equal, Qt::ControlModifier);  // Ctrl+= where + needs Shift
  QCOMPARE(v.window.View().zoom, 8);
  QTest::keyClick(&v.window, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(v.window.View().zoom, 1);
  QCOMPARE(v.window.Display().Image(), plain);  // back to the 1x drawing exactly
  for (int i = 0; i < 3; ++i) QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(v.window.View().zoom, 1);
  QCOMPARE(v.window.View().shrink, 4);  // below 1x: 1/2, then 1/4, and no further
}

// A frame larger than the display moves by Shift+arrows and by dragging, until its edges meet
// the display's; Ctrl+0 and the next Open place it by the rule again. A frame that fits stays.
void KeysTest::panningByKeysAndDragging() {
  Viewer v;
  v.window.show();
  const std::string small = files_.Sprite("small.spr", {Solid(8, 6, 30)});
  v.Open(small);
  const QImage placed = v.window.Display().Image().copy();
  QTest::keyClick(&v.window, Qt::Key_Left, Qt::ShiftModifier);
  Drag(v.window.Display(), {100, 100}, {150, 130});
  QCOMPARE(v.window.View().pan, QPoint());
  QCOMPARE(v.window.Display().Image(), placed);

  // 180 x 150 at 2x is 360 x 300; the display is 286 x 253. The rule puts it at (-38, -34).
  std::vector<ArtFrame> big{Solid(180, 150, 30)};
  for (int y = 0; y < 150; ++y) big[0].Pixels[static_cast<std::size_t>(y * 180)] = 31;  // left column
  v.Open(files_.Sprite("big.spr", big));
  QVERIFY(v.dialogs.Messages().empty());
  QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(v.window.Display().Pixel(0, 0), RampColor(30));
  QTest::keyClick(&v.window, Qt::Key_Right, Qt::ShiftModifier);  // moves right by 16
  QCOMPARE(v.window.View().pan, QPoint(16, 0));
  Drag(v.window.Display(), {100, 100}, {1100, 1100});  // far past the edges: stops at the top-left
  QCOMPARE(v.window.View().pan, QPoint(38, 34));
  QCOMPARE(v.window.Display().Pixel(0, 0), RampColor(31));  // the frame's left column at the edge
  QCOMPARE(v.window.Display().Pixel(1, 0), RampColor(31));  // two display pixels wide at 2x
  QCOMPARE(v.window.Display().Pixel(2, 0), RampColor(30));
  QCOMPARE(v.window.CurrentFrame(), 1.0);
  Drag(v.window.Display(), {100, 100}, {-2000, -2000});  // the other way: its far edges meet the display's
  QCOMPARE(v.window.View().pan, QPoint(286 - 360 + 38, 253 - 300 + 34));
  QCOMPARE(v.window.Display().Pixel(285, 252), RampColor(30));
  QTest::keyClick(&v.window, Qt::Key_0, Qt::ControlModifier);  // 1x, where it fits: placed by the rule
  QCOMPARE(v.window.View().pan, QPoint());
  Drag(v.window.Display(), {100, 100}, {90, 90});
  QCOMPARE(v.window.View().pan, QPoint());
  QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  Drag(v.window.Display(), {100, 100}, {90, 90});
  QCOMPARE(v.window.View().pan, QPoint(-10, -10));
  v.Open(small);  // a new sprite: placed by the rule, at the zoom the user chose
  QCOMPARE(v.window.View().pan, QPoint());
  QCOMPARE(v.window.View().zoom, 2);
  QTest::keyClick(&v.window, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(v.window.Display().Image(), placed);
}

void KeysTest::tooltipTellsSizeAndZoom() {
  Viewer v;
  v.window.show();
  QCOMPARE(v.window.Display().ShownToolTip(), std::string());
  const std::string path = files_.Sprite("facts.spr", {Solid(5, 3, 30), Solid(8, 6, 31)});
  v.Open(path);
  QCOMPARE(v.window.Display().ToolTipText(), path);  // the tooltip's own text stays the file name
  QCOMPARE(v.window.Frames()[0].Width, 8);  // drawn: widened to its row stride...
  QCOMPARE(v.window.Display().ShownToolTip(), path + " (5 \u00d7 3, zoom 1\u00d7)");  // ...shown as read
  QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(&v.window, Qt::Key_Right);
  QCOMPARE(v.window.Display().ShownToolTip(), path + " (8 \u00d7 6, zoom 3\u00d7)");
}

// The BMP forms, which carry no encoder state, give the same bytes at any zoom and pan.
void KeysTest::zoomNeverChangesTheExport() {
  Viewer v;
  v.window.show();
  v.Open(files_.Sprite("export.spr", {Solid(5, 3, 30), Solid(600, 4, 31)}));
  QTest::keyClick(&v.window, Qt::Key_Right);
  const auto exported = [&](const std::string& name) {
    v.dialogs.Answer(files_.Path(name + ".bmp"), 1);
    QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));
    v.dialogs.Answer(files_.Path(name + "s.bmp"), 4);
    QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));
  };
  exported("plain");
  for (int i = 0; i < 3; ++i) QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(&v.window, Qt::Key_Right, Qt::ShiftModifier);
  QVERIFY(v.window.View().pan != QPoint());
  exported("zoomed");
  QVERIFY(v.dialogs.Messages().empty());
  for (const char* suffix : {".bmp", "s-01.bmp", "s-02.bmp"}) {
    const Bytes a = ReadAll(files_.Path(std::string("plain") + suffix));
    QVERIFY(!a.empty());
    QVERIFY2(a == ReadAll(files_.Path(std::string("zoomed") + suffix)), suffix);
  }
}

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
