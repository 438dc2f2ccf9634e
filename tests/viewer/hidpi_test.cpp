// On a screen of device pixel ratio 2 (run with QT_SCALE_FACTOR=2): the window keeps its logical
// layout, a frame takes twice the device pixels each way with every sprite pixel a crisp 2 x 2
// square, and the icons come from their drawings at twice the size.
#include <QIcon>
#include <QTest>
#include <QToolButton>

#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

class HiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void frameAtItsLogicalSizeAndCrisp();
  void iconsAreDrawnForTheDensity();

 private:
  SpriteFiles files_;
};

void HiDpiTest::frameAtItsLogicalSizeAndCrisp() {
  QCOMPARE(qApp->devicePixelRatio(), 2.0);
  Viewer v;
  v.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&v.window));
  QCOMPARE(v.window.size(), QSize(284, 350));  // logical, as at 1x
  QCOMPARE(v.window.Display().geometry(), QRect(-1, 46, 286, 253));
  // Frame 1 is 6 x 4, a checker of indexes 40 and 41, so that any smoothing would mix the two.
  ArtFrame art{6, 4, {}, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) art.Pixels.push_back(static_cast<std::uint8_t>(40 + (x + y) % 2));
  v.Open(files_.Sprite("checker.spr", {art}));
  const QImage shown = v.window.Display().grab().toImage();
  QCOMPARE(shown.size(), QSize(572, 506));  // device pixels
  // Drawn, the frame is 8 wide (its row stride; the padding is index 0, the back colour), and the
  // rule places it at (138, 114) of the display, in logical pixels. Each device pixel is the
  // logical drawing's pixel it covers: the 1x drawing enlarged.
  QCOMPARE(v.window.Frames()[0].Width, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const PlatformColor logical = v.window.Display().Pixel(138 + x / 2, 114 + y / 2);
      QVERIFY(logical == RampColor(40) || logical == RampColor(41));
      QCOMPARE(FromRgb32(shown.pixel(2 * 138 + x, 2 * 114 + y)), logical);
    }
  }
  QCOMPARE(FromRgb32(shown.pixel(2 * 138 - 1, 2 * 114)), v.window.Display().BackColor());
  QCOMPARE(FromRgb32(shown.pixel(2 * 138 + 12, 2 * 114 + 8)), v.window.Display().BackColor());
}

void HiDpiTest::iconsAreDrawnForTheDensity() {
  Viewer v;
  v.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&v.window));
  const QIcon icon = v.window.FileToolbar().ButtonWidget(FileButton::kOpen)->icon();
  const QImage drawn = icon.pixmap(QSize(32, 32), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage twice = QImage(":/icons/grf_open@2x.png").convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(twice.size(), QSize(64, 64));
  QCOMPARE(drawn.size(), QSize(64, 64));
  int worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb a = drawn.pixel(x, y);
      const QRgb b = twice.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                        std::abs(qAlpha(a) - qAlpha(b))});
    }
  }
  QVERIFY2(worst <= 1, "the @2x drawing itself, up to rounding");
  const QIcon play = v.window.PlaybackToolbar().ButtonWidget(PlaybackButton::kPlay)->icon();
  const QImage small = play.pixmap(QSize(16, 16), 2.0).toImage();
  QCOMPARE(small.size(), QSize(32, 32));
}

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
