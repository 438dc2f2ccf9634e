// The window that grows and the scales below 1x: the controls keep their order and heights at
// the window's edges, the frame keeps its placement rule in the larger display, F fits the frames
// whole, Ctrl+Minus goes on to 1/2 and 1/4, reduced frames are area averaged.
#include <QLabel>
#include <QTest>

#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

int Count(const PictureBox& display, PlatformColor color) {
  int n = 0;
  for (int y = 0; y < display.Height(); ++y) {
    for (int x = 0; x < display.Width(); ++x) n += display.Pixel(x, y) == color ? 1 : 0;
  }
  return n;
}

// The display's pixels that are not its back colour: their bounding box.
QRect Drawn(const PictureBox& display) {
  QRect box;
  for (int y = 0; y < display.Height(); ++y) {
    for (int x = 0; x < display.Width(); ++x) {
      if (display.Pixel(x, y) != display.BackColor()) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// A frame of index `inside` with a one-pixel border of index 31. (A frame's packed size is a 16-bit
// field: a large one must be mostly index 0, which packs into runs.)
ArtFrame Framed(std::int16_t w, std::int16_t h, std::uint8_t inside = 0) {
  ArtFrame f = Solid(w, h, inside);
  for (int x = 0; x < w; ++x) f.Pixels[static_cast<std::size_t>(x)] = f.Pixels[static_cast<std::size_t>((h - 1) * w + x)] = 31;
  for (int y = 0; y < h; ++y) f.Pixels[static_cast<std::size_t>(y * w)] = f.Pixels[static_cast<std::size_t>(y * w + w - 1)] = 31;
  return f;
}

}  // namespace

class WindowGrowthTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsKeepTheirPlacesAsTheWindowGrows();
  void largerWindowShowsMoreOfALargeFrame();
  void fitShowsALargeFrameWhole();
  void zoomOutBelowOneAveragesBlocks();

 private:
  SpriteFiles files_;
};

void WindowGrowthTest::controlsKeepTheirPlacesAsTheWindowGrows() {
  Viewer v;
  MainWindow& w = v.window;
  w.show();
  v.Open(files_.Sprite("small.spr", {Solid(8, 6, 30)}));
  const QImage design = w.Display().Image().copy();
  w.resize(600, 500);
  QCOMPARE(w.FileToolbar().geometry(), QRect(0, 0, 600, 44));
  QCOMPARE(w.Display().geometry(), QRect(-1, 46, 602, 403));
  QCOMPARE(w.PlaybackToolbar().geometry(), QRect(0, 453, 600, 24));
  QCOMPARE(w.FrameStatusBar().geometry(), QRect(0, 477, 600, 23));
  for (const auto& [panel, width] : {std::pair{1, 114}, {2, 114}, {3, 50}}) {
    QCOMPARE(w.FrameStatusBar().PanelWidget(panel)->width(), width);
  }
  // The rule for the new inner size: x = 600 / 2 - 4, y = floor(500 / 3 - 3).
  QCOMPARE(v.ShownColorAt(296, 163), RampColor(30));
  QCOMPARE(v.ShownColorAt(295, 163), w.Display().BackColor());
  QCOMPARE(Drawn(w.Display()), QRect(296, 163, 8, 6));
  w.resize(100, 100);  // never below the design size
  QCOMPARE(w.size(), QSize(284, 350));
  QCOMPARE(w.Display().geometry(), QRect(-1, 46, 286, 253));
  QCOMPARE(w.Display().Image(), design);  // the design window's drawing again, exactly
}

void WindowGrowthTest::largerWindowShowsMoreOfALargeFrame() {
  Viewer v;
  v.window.show();
  v.Open(files_.Sprite("large.spr", {Framed(600, 400)}));
  QCOMPARE(Count(v.window.Display(), RampColor(31)), 0);  // its border is cut away on every side
  v.window.resize(900, 700);
  QCOMPARE(Count(v.window.Display(), RampColor(31)), 2 * 600 + 2 * 398);
  QCOMPARE(Drawn(v.window.Display()), QRect(150, 33, 600, 400));  // x = 450 - 300, y = floor(233.3 - 200)
  QCOMPARE(v.ShownColorAt(150, 33), RampColor(31));
  QCOMPARE(v.ShownColorAt(749, 432), RampColor(31));
}

// F takes the largest scale at which every frame lies whole where the rule puts it: 32 x 48 at 4x;
// 600 x 400 at 1/3 (200 x 134) in the design window, and at 1x once the window is large enough.
void WindowGrowthTest::fitShowsALargeFrameWhole() {
  Viewer v;
  v.window.show();
  QTest::keyClick(&v.window, Qt::Key_F);  // before Open: nothing to fit
  QCOMPARE(v.window.View().zoom, 1);
  v.Open(files_.Sprite("fit.spr", {Framed(32, 48), Framed(600, 400)}));
  QTest::keyClick(&v.window, Qt::Key_F);  // the largest frame, not the shown one, decides
  QCOMPARE(v.window.View().shrink, 3);
  QTest::keyClick(&v.window, Qt::Key_Right);
  const QRect shown = Drawn(v.window.Display());
  QCOMPARE(shown.size(), QSize(200, 134));
  QVERIFY(QRect(1, 0, 284, 253).contains(shown));  // inside the part of the display the window shows
  QVERIFY(v.window.Display().ShownToolTip().ends_with("(600 \u00d7 400, zoom 1/3\u00d7)"));

  v.Open(files_.Sprite("small.spr", {Framed(32, 48)}));
  QTest::keyClick(&v.window, Qt::Key_F);
  QCOMPARE(v.window.View().zoom, 4);
  QCOMPARE(v.window.View().shrink, 1);
  QCOMPARE(Drawn(v.window.Display()).size(), QSize(128, 192));

  v.Open(files_.Sprite("fit-again.spr", {Framed(600, 400)}));
  v.window.resize(900, 700);
  QTest::keyClick(&v.window, Qt::Key_F);
  QCOMPARE(v.window.View().zoom, 1);
  QCOMPARE(v.window.View().shrink, 1);
  QCOMPARE(Drawn(v.window.Display()), QRect(150, 33, 600, 400));
}

// Each display pixel of a reduced frame is the rounded mean of its block; Ctrl+Minus goes 1x, 1/2,
// 1/4 and no further, Ctrl+Plus back up, Ctrl+0 to the 1x drawing.
void WindowGrowthTest::zoomOutBelowOneAveragesBlocks() {
  Viewer v;
  v.window.show();
  v.Open(files_.Sprite("reduce.spr", {Framed(40, 24, 30)}));
  const QImage plain = v.window.Display().Image().copy();
  QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(v.window.View().shrink, 2);
  QVERIFY(v.window.Display().ShownToolTip().ends_with("(40 \u00d7 24, zoom 1/2\u00d7)"));
  // 20 x 12 at x = 142 - 10, y = floor(116.7 - 6).
  QCOMPARE(Drawn(v.window.Display()), QRect(132, 110, 20, 12));
  const auto mean = [](int a, int b, int n) { return (a * n + b * (4 - n) + 2) / 4; };
  const PlatformColor c31 = RampColor(31), c30 = RampColor(30);
  const auto mix = [&](int n31) {  // a 2 x 2 block with n31 border pixels
    return RgbColor(mean(c31 & 0xFF, c30 & 0xFF, n31), mean(c31 >> 8 & 0xFF, c30 >> 8 & 0xFF, n31),
                    mean(c31 >> 16 & 0xFF, c30 >> 16 & 0xFF, n31));
  };
  QCOMPARE(v.ShownColorAt(132, 110), mix(3));  // the corner block: three border pixels
  QCOMPARE(v.ShownColorAt(140, 110), mix(2));  // the top edge: two
  QCOMPARE(v.ShownColorAt(140, 115), mix(0));  // inside: the frame's own colour
  QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(v.window.View().shrink, 4);
  QCOMPARE(Drawn(v.window.Display()).size(), QSize(10, 6));
  QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(v.window.View().shrink, 4);
  QTest::keyClick(&v.window, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(v.window.View().shrink, 2);
  QTest::keyClick(&v.window, Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(v.window.View().shrink, 1);
  QCOMPARE(v.window.Display().Image(), plain);
}

QTEST_MAIN(WindowGrowthTest)
#include "window_growth_test.moc"
