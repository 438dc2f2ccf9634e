// B steps the display's backdrop: palette colour 0 (the plain drawing), a checkerboard, black and
// white; with any but the first, palette index 0 pixels show the backdrop. Never in the export.
#include <fstream>
#include <iterator>

#include <QTest>

#include "viewer/scaled_frame.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PlatformColor Checker(int x, int y) { return ((x / kCheckerSquare + y / kCheckerSquare) & 1) != 0 ? kCheckerDark : kCheckerLight; }

// 6 x 4, index 0 where x + y is even and index 9 elsewhere; as read its rows are padded to 8, and
// the padding columns are index 0 too.
ArtFrame Speckled() {
  ArtFrame f = Solid(6, 4, 9);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      if ((x + y) % 2 == 0) f.Pixels[static_cast<std::size_t>(y * 6 + x)] = 0;
    }
  }
  return f;
}

}  // namespace

class BackdropTest : public QObject {
  Q_OBJECT

 private slots:
  void backdropShowsThroughIndexZero_data();
  void backdropShowsThroughIndexZero();
  void backdropNeverChangesTheExport();
};

void BackdropTest::backdropShowsThroughIndexZero_data() {
  QTest::addColumn<int>("zoom");
  QTest::newRow("1x") << 1;
  QTest::newRow("3x") << 3;
}

void BackdropTest::backdropShowsThroughIndexZero() {
  QFETCH(int, zoom);
  SpriteFiles files;
  Viewer v;
  v.window.show();
  QTest::keyClick(&v.window, Qt::Key_B);  // before Open: the display stays as designed
  QCOMPARE(v.window.View().backdrop, Backdrop::PaletteColor);
  v.Open(files.Sprite("speckled.spr", {Speckled()}));
  v.window.SetZoom(zoom);
  const QImage plain = v.window.Display().Image().copy();
  const PlatformColor entry0 = v.window.Display().BackColor();
  // The frame's corner: x = floor(142 - 4 zoom), y = floor(350 / 3 - 2 zoom).
  const int x0 = static_cast<int>(std::floor(142 - 4.0 * zoom));
  const int y0 = static_cast<int>(std::floor(350 / 3.0 - 2.0 * zoom));

  const auto expect = [&](Backdrop backdrop) {
    QCOMPARE(v.window.View().backdrop, backdrop);
    for (int y = 0; y < 253; ++y) {
      for (int x = 0; x < 286; ++x) {
        const PlatformColor behind = backdrop == Backdrop::Checkerboard ? Checker(x, y)
                                     : backdrop == Backdrop::Black      ? RgbColor(0, 0, 0)
                                     : backdrop == Backdrop::White      ? RgbColor(255, 255, 255)
                                                                        : entry0;
        const int fx = (x - x0) >= 0 ? (x - x0) / zoom : -1;
        const int fy = (y - y0) >= 0 ? (y - y0) / zoom : -1;
        const bool inFrame = fx >= 0 && fy >= 0 && fx < 8 && fy < 4;
        const bool nine = inFrame && fx < 6 && (fx + fy) % 2 == 1;
        const PlatformColor want = nine ? RampColor(9) : behind;
        if (v.ShownColorAt(x, y) != want) QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
      }
    }
  };
  for (const Backdrop b : {Backdrop::Checkerboard, Backdrop::Black, Backdrop::White}) {
    QTest::keyClick(&v.window, Qt::Key_B);
    expect(b);
  }
  QTest::keyClick(&v.window, Qt::Key_Right);  // N = 1: redrawn over the same backdrop
  expect(Backdrop::White);
  QTest::keyClick(&v.window, Qt::Key_B);  // round again: the plain drawing, exactly
  QCOMPARE(v.window.View().backdrop, Backdrop::PaletteColor);
  QCOMPARE(v.window.Display().Image(), plain);
}

void BackdropTest::backdropNeverChangesTheExport() {
  SpriteFiles files;
  Viewer v;
  v.window.show();
  v.Open(files.Sprite("export.spr", {Speckled(), Solid(5, 3, 0)}));
  const auto exported = [&](const std::string& name) {
    v.dialogs.Answer(files.Path(name + ".bmp"), 1);
    QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));
    v.dialogs.Answer(files.Path(name + "s.bmp"), 4);
    QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));
  };
  exported("plain");
  QTest::keyClick(&v.window, Qt::Key_B);
  QTest::keyClick(&v.window, Qt::Key_Minus, Qt::ControlModifier);
  exported("checkered");
  QVERIFY(v.dialogs.Messages().empty());
  for (const char* suffix : {".bmp", "s-01.bmp", "s-02.bmp"}) {
    const Bytes a = ReadAll(files.Path(std::string("plain") + suffix));
    QVERIFY(!a.empty());
    QVERIFY2(a == ReadAll(files.Path(std::string("checkered") + suffix)), suffix);
  }
}

QTEST_MAIN(BackdropTest)
#include "backdrop_test.moc"
