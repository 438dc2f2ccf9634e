// Frame navigation and playback: the playback toolbar's buttons, K and N in the status panels,
// and the animation timer's state machine with Loop. Ticks are driven directly.
#include <QSignalSpy>
#include <QTest>

#include "viewer/playback_speed.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

constexpr int kMidX = 142;  // the middle of an 8 x 6 frame on the display
constexpr int kMidY = 116;

// Clicks the named playback buttons in order; "Tick" is one tick of the animation timer.
void Run(Viewer& v, const QString& actions) {
  // Empty parts are skipped, so an empty action string, as in the "after Open" row, clicks
  // nothing.
  for (const QString& a : actions.split(',', Qt::SkipEmptyParts)) {
    if (a == "Tick") {
      v.window.AnimationTick();
    } else {
      // A failed click returns from Run only: the actions left are dropped, and the caller goes on
      // with a test already marked as failed.
      QVERIFY2(v.Click(a.toUtf8().constData()), qPrintable("could not click " + a));
    }
  }
}

}  // namespace

class PlaybackTest : public QObject {
  Q_OBJECT

 private slots:
  void navigation_data();
  void navigation();
  void openWhilePlayingRestartsAtFrameOne();
  void decorativeButtonsDoNothing();
  void fpsTimerDrivesTheTick();
  void speedKeysDoubleAndHalve();
  void goToFrameByNumber();

 private:
  SpriteFiles files_;
};

// Each row opens a sprite of N frames, runs the actions and states the whole result. "real" tells
// whether panel 2 holds K as a floating-point value instead of an integer, which the text alone
// can't show.
void PlaybackTest::navigation_data() {
  QTest::addColumn<int>("frames");
  QTest::addColumn<QString>("actions");
  QTest::addColumn<double>("k");
  QTest::addColumn<bool>("real");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("playing");  // timer on
  QTest::addColumn<int>("play");      // button values
  QTest::addColumn<int>("pause");

  // The number of blanks tells who wrote the text: one after the colon from Open, two from a
  // navigation button or a tick. A row expecting this form thus also proves that nothing has
  // rewritten the panel since Open.
  const QString one = "Current Frame : 1";  // as Open wrote it
  auto two = [](int k) { return QString("Current Frame :  %1").arg(k); };
  // clang-format off
  QTest::newRow("after Open")                    << 3 << ""                           << 1.0 << false << one    << false << 0 << 1;
  QTest::newRow("Next")                          << 3 << "Next"                       << 2.0 << false << two(2) << false << 0 << 1;
  QTest::newRow("Next on frame N redraws")       << 3 << "Last,Next"                  << 3.0 << false << two(3) << false << 0 << 1;
  // K stays at 1, but the text changes from the one-blank form to the two-blank form, so the click
  // did reach the panel.
  QTest::newRow("Prev on frame 1: text only")    << 3 << "Prev"                       << 1.0 << false << two(1) << false << 0 << 1;
  // Last gives 5, then Prev gives 4 and turns the value into a real. Next keeps that type in the
  // row below, and First sets an integer again in the one after.
  QTest::newRow("Last, Prev: a real")            << 5 << "Last,Prev"                  << 4.0 << true  << two(4) << false << 0 << 1;
  QTest::newRow("Last, Prev, Next: still real")  << 5 << "Last,Prev,Next"             << 5.0 << true  << two(5) << false << 0 << 1;
  QTest::newRow("First: an integer again")       << 5 << "Last,Prev,First"            << 1.0 << false << two(1) << false << 0 << 1;
  QTest::newRow("Play: nothing until the tick")  << 3 << "Play"                       << 1.0 << false << one    << true  << 1 << 0;
  QTest::newRow("Play, tick")                    << 3 << "Play,Tick"                  << 2.0 << false << two(2) << true  << 1 << 0;
  // The ticks go 1 to 2, then 2 to 3. The third finds K at N with Loop up, so it stops the timer
  // and sets Play to 0 and Pause to 1. Reaching the last frame is not yet the stop.
  QTest::newRow("to the end, Loop up: stops")    << 3 << "Play,Tick,Tick,Tick"        << 3.0 << false << two(3) << false << 0 << 1;
  // Loop is read at each tick, not when Play is pressed: K goes 1, 2, then Loop goes down, then 3
  // and back to 1.
  QTest::newRow("Loop pressed mid-way: wraps")   << 3 << "Play,Tick,Loop,Tick,Tick"   << 1.0 << false << two(1) << true  << 1 << 0;
  QTest::newRow("wrap, then on from frame 1")    << 3 << "Loop,Play,Last,Tick,Tick"   << 2.0 << false << two(2) << true  << 1 << 0;
  // Last alone does not stop the animation. The tick after it finds K at N and does.
  QTest::newRow("Last while playing: stops")     << 3 << "Play,Last,Tick"             << 3.0 << false << two(3) << false << 0 << 1;
  // K runs 1, 2, 3, then First sets 1 without touching the timer, and the next tick gives 2.
  QTest::newRow("First while playing: goes on")  << 4 << "Play,Tick,Tick,First,Tick"  << 2.0 << false << two(2) << true  << 1 << 0;
  // K runs 5, 4, 3 and the tick makes it 4. A tick adds to the value without changing its type, so
  // it stays a real.
  QTest::newRow("tick after Prev keeps a real")  << 5 << "Last,Prev,Prev,Play,Tick"   << 4.0 << true  << two(4) << true  << 1 << 0;
  QTest::newRow("Pause")                         << 3 << "Play,Tick,Pause"            << 2.0 << false << two(2) << false << 0 << 1;
  QTest::newRow("Pause then tick-free Play")     << 3 << "Play,Tick,Pause,Play"       << 2.0 << false << two(2) << true  << 1 << 0;
  // The second click lets the Play button up while the timer runs on, so both buttons read 0. In
  // the next row Pause is let up in the same way with the timer off.
  QTest::newRow("Play while playing")            << 3 << "Play,Play"                  << 1.0 << false << one    << true  << 0 << 0;
  QTest::newRow("Pause while stopped")           << 3 << "Pause"                      << 1.0 << false << one    << false << 0 << 0;
  // Starts from that state with both buttons up: the ticks give 2 and then the stop, which sets
  // both button values outright instead of toggling them.
  QTest::newRow("end brings the buttons back")   << 2 << "Play,Play,Tick,Tick"        << 2.0 << false << two(2) << false << 0 << 1;
  QTest::newRow("N 1: Next and Prev redraw")     << 1 << "Next,Prev"                  << 1.0 << false << two(1) << false << 0 << 1;
  // The tick that stops writes no text, so the panel still has the one-blank form. With Loop down,
  // in the row below, the tick wraps from 1 to 1 and does rewrite it.
  QTest::newRow("N 1: one tick stops")           << 1 << "Play,Tick"                  << 1.0 << false << one    << false << 0 << 1;
  QTest::newRow("N 1: Loop redraws each tick")   << 1 << "Loop,Play,Tick,Tick"        << 1.0 << false << two(1) << true  << 1 << 0;
  QTest::newRow("N 0: First, Prev, Next")        << 0 << "First,Prev,Next"            << 1.0 << false << two(1) << false << 0 << 1;
  // Last does not copy N into K here, which would give 0. K is at least 1 even for an empty
  // sprite.
  QTest::newRow("N 0: Last leaves K at 1")       << 0 << "Last"                       << 1.0 << false << two(1) << false << 0 << 1;
  QTest::newRow("N 0: a tick stops at once")     << 0 << "Play,Tick"                  << 1.0 << false << one    << false << 0 << 1;
  QTest::newRow("N 0: Loop keeps K at 1")        << 0 << "Loop,Play,Tick,Tick"        << 1.0 << false << two(1) << true  << 1 << 0;
  // clang-format on
}

void PlaybackTest::navigation() {
  QFETCH(int, frames);
  QFETCH(QString, actions);
  QFETCH(double, k);
  QFETCH(bool, real);
  QFETCH(QString, text);
  QFETCH(bool, playing);
  QFETCH(int, play);
  QFETCH(int, pause);

  Viewer v;
  v.Open(files_.Sprite("nav.spr", NumberedFrames(frames)));
  Run(v, actions);

  MainWindow& w = v.window;
  QCOMPARE(w.CurrentFrame(), k);
  // The type is checked apart from the number, because 4 and 4.0 compare equal and print the same
  // text.
  QCOMPARE(HoldsReal(w.FrameStatusBar().Value(2)), real);
  QCOMPARE(QString::fromStdString(v.Panel(2)), text);
  QCOMPARE(w.FrameCount(), static_cast<double>(frames));
  QCOMPARE(w.AnimationTimer().Enabled(), playing);
  QCOMPARE(w.PlaybackToolbar().Value(PlaybackButton::kPlay), play);
  QCOMPARE(w.PlaybackToolbar().Value(PlaybackButton::kPause), pause);
  // The display shows frame K (frame k is index 10 + k), or nothing for an empty sprite.
  const PlatformColor shown = v.ShownColorAt(kMidX, kMidY);
  if (frames == 0) {
    QCOMPARE(shown, w.Display().BackColor());
  } else {
    QCOMPARE(shown, RampColor(10 + static_cast<int>(k)));
  }
}

// Playing and K are separate: an Open resets K from 3 to 1 but leaves the timer running.
void PlaybackTest::openWhilePlayingRestartsAtFrameOne() {
  Viewer v;
  v.Open(files_.Sprite("first.spr", NumberedFrames(4)));
  Run(v, "Play,Tick,Tick");
  // Indices 60 and 61 lie outside the 11 to 14 used by the first file's frames, so the colour
  // shows which file is on the display as well as which frame.
  v.Open(files_.Sprite("second.spr", {Solid(8, 6, 60), Solid(8, 6, 61)}));
  QVERIFY(v.window.AnimationTimer().Enabled());
  QCOMPARE(v.window.CurrentFrame(), 1.0);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(60));
  v.window.AnimationTick();
  QCOMPARE(v.window.CurrentFrame(), 2.0);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(61));
  // Frame 2 of 2 is shown but the timer is still on, since stopping takes one more tick.
  QVERIFY(v.window.AnimationTimer().Enabled());
}

void PlaybackTest::decorativeButtonsDoNothing() {
  Viewer v;
  v.Open(files_.Sprite("deco.spr", NumberedFrames(3)));
  // Moves off frame 1 first, so that a button wrongly resetting K would be noticed.
  Run(v, "Next");
  const QImage before = v.window.Display().Image().copy();
  QVERIFY(!v.Click("Actor"));  // disabled
  QVERIFY(!v.Click("Sound"));
  QVERIFY(!v.window.PlaybackToolbar().Click(1));
  QVERIFY(v.Click("Loop"));  // toggles itself, nothing else
  QCOMPARE(v.window.PlaybackToolbar().Value(PlaybackButton::kLoop), 1);
  QCOMPARE(v.window.CurrentFrame(), 2.0);
  QCOMPARE(v.window.Display().Image(), before);
  QCOMPARE(v.Panel(2), std::string("Current Frame :  2"));
}

void PlaybackTest::fpsTimerDrivesTheTick() {
  Viewer v;
  v.Open(files_.Sprite("timer.spr", NumberedFrames(3)));
  QVERIFY(v.Click("Play"));
  QVERIFY(v.window.AnimationTimer().Enabled());
  // 8 frames a second is the starting speed: 1000 / 8 = 125 ms.
  QCOMPARE(v.window.AnimationTimer().Interval(), 125);
  // Slots run in the order they were connected. The window connected its own first, so once the
  // spy has counted a tick, frame 2 is already on the display.
  QSignalSpy ticks(&v.window.AnimationTimer(), &Timer::Tick);
  QVERIFY(ticks.wait(5000));  // the window's handler ran first
  QCOMPARE(v.window.CurrentFrame(), 2.0);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(12));
}

// ] doubles and [ halves the speed, from 1 to 64 frames a second: the timer's interval and status
// panel 3 follow; before the first Open the keys do nothing, and the speed stays across Opens.
void PlaybackTest::speedKeysDoubleAndHalve() {
  Viewer v;
  v.window.show();
  // Sent before any Open, so the speed must stay at 8.
  QTest::keyClick(&v.window, Qt::Key_BracketRight);
  QCOMPARE(v.window.Fps(), 8);
  QCOMPARE(v.window.AnimationTimer().Interval(), 125);
  v.Open(files_.Sprite("speed.spr", NumberedFrames(3)));
  QCOMPARE(v.Panel(3), std::string("FPS:   8"));
  // The interval is 1000 / fps rounded to whole milliseconds: 62.5 gives 63, 31.25 gives 31 and
  // 15.625 gives 16. The repeated 64 is one press beyond the upper limit.
  const std::pair<int, int> up[] = {{16, 63}, {32, 31}, {64, 16}, {64, 16}};
  for (const auto& [fps, ms] : up) {
    QTest::keyClick(&v.window, Qt::Key_BracketRight);
    QCOMPARE(v.window.Fps(), fps);
    QCOMPARE(v.window.AnimationTimer().Interval(), ms);
    QCOMPARE(v.Panel(3), FpsPanelText(fps));
  }
  // Six presses take 64 down to 1 (32, 16, 8, 4, 2, 1). The other two check that the speed stays
  // there.
  for (int i = 0; i < 8; ++i) QTest::keyClick(&v.window, Qt::Key_BracketLeft);
  QCOMPARE(v.window.Fps(), 1);
  QCOMPARE(v.window.AnimationTimer().Interval(), 1000);
  QCOMPARE(v.Panel(3), std::string("FPS:   1"));
  QVERIFY(v.Click("Play"));  // the timer runs at the chosen speed
  QVERIFY(v.window.AnimationTimer().Enabled());
  // Changing the speed while playing must neither stop the timer nor wait for the next Play: 1
  // becomes 2, so the interval drops to 500 at once.
  QTest::keyClick(&v.window, Qt::Key_BracketRight);
  QVERIFY(v.window.AnimationTimer().Enabled());
  QCOMPARE(v.window.AnimationTimer().Interval(), 500);
  v.Open(files_.Sprite("speed.spr", NumberedFrames(3)));
  QCOMPARE(v.window.Fps(), 2);
  QCOMPARE(v.Panel(3), std::string("FPS:   2"));
}

// Ctrl+G asks for a frame number from 1 to N, offering K; the frame shown and the status text are
// those of a navigation button. Cancel changes nothing; so does an empty sprite.
void PlaybackTest::goToFrameByNumber() {
  Viewer v;
  v.window.show();
  QTest::keyClick(&v.window, Qt::Key_G, Qt::ControlModifier);  // before Open: no box
  QVERIFY(v.dialogs.NumberBoxes().empty());
  v.Open(files_.Sprite("goto.spr", NumberedFrames(12)));
  // One number is queued for two boxes. The first takes the 10, and the second finds the queue
  // empty, which counts as a cancel.
  v.dialogs.AnswerNumber(10);
  QTest::keyClick(&v.window, Qt::Key_G, Qt::ControlModifier);
  QCOMPARE(v.dialogs.NumberBoxes(), std::vector<std::string>{"Pellmire - Go to Frame | Frame (1 to 12): | 1 | 1-12"});
  QCOMPARE(v.window.CurrentFrame(), 10.0);
  QCOMPARE(v.Panel(2), std::string("Current Frame :  10"));
  // Frame k is drawn in index 10 + k, so frame 10 shows index 20.
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(20));
  QTest::keyClick(&v.window, Qt::Key_G, Qt::ControlModifier);  // cancelled
  // The box now offers 10, the current K, where the first one offered 1.
  QCOMPARE(v.dialogs.NumberBoxes().back(), std::string("Pellmire - Go to Frame | Frame (1 to 12): | 10 | 1-12"));
  QCOMPARE(v.window.CurrentFrame(), 10.0);
  QVERIFY(v.Click("Next"));  // navigation goes on from there
  QCOMPARE(v.window.CurrentFrame(), 11.0);

  v.Open(files_.Sprite("empty.spr", {}));
  // Forgets the two boxes recorded above, so the list stays empty only if this key press opens
  // none.
  v.dialogs.Clear();
  QTest::keyClick(&v.window, Qt::Key_G, Qt::ControlModifier);
  QVERIFY(v.dialogs.NumberBoxes().empty());
}

QTEST_MAIN(PlaybackTest)
#include "playback_test.moc"
