// Frame drawing, pixel by pixel on the buffer's and the display's backing images.
#include <QTest>

#include "sprite/frame_unpack.h"
#include "tools/spr_builder.h"
#include "viewer/draw_frame.h"

using namespace pellmire;

namespace {

const PlatformColor kDisplayBack = RgbColor(32, 89, 146);
const PlatformColor kBufferBack = RgbColor(255, 255, 255);

// The display and buffer of the main window, and its inner size.
struct Surfaces {
  PictureBox display{kDisplayBack};
  PictureBox buffer{kBufferBack, &display};
  QSize scale{284, 350};
  SprHeader header{1, ConvertPalette(tools::RampFilePalette())};

  Surfaces() {
    display.SetSize(286, 253);
    buffer.hide();
  }
  PlatformColor Color(std::uint8_t index) const { return PaletteColor(header.Palette, index); }
  void Draw(SprFrame& frame) { DrawFrame(header, frame, display, buffer, scale); }
};

// Checks the whole display: the stored frame (rows bottom-up, `width` bytes apart) stands upright
// with its top-left corner at (x, y), everything else is the back colour.
void ExpectOnDisplay(const Surfaces& s, const SprFrame& frame, int x, int y) {
  const PictureBox& d = s.display;
  for (int dy = 0; dy < d.Height(); ++dy) {
    for (int dx = 0; dx < d.Width(); ++dx) {
      const int col = dx - x;
      const int row = dy - y;  // top-down row of the image
      PlatformColor want = kDisplayBack;
      if (col >= 0 && col < frame.Width && row >= 0 && row < frame.Height) {
        want = s.Color(frame.Pixels.at(static_cast<std::size_t>((frame.Height - 1 - row) * frame.Width + col)));
      }
      if (d.Pixel(dx, dy) != want) QFAIL(qPrintable(QString("display pixel %1,%2").arg(dx).arg(dy)));
    }
  }
}

// A frame as the reader gives it: `height` rows of `stride` bytes, byte (c, i) = c + 3i + 1.
SprFrame Patterned(std::int32_t width, std::int32_t height, std::int32_t stride) {
  SprFrame f{width, height, 0, 1, {}};
  for (std::int32_t i = 0; i < height; ++i)
    for (std::int32_t c = 0; c < stride; ++c) f.Pixels.push_back(static_cast<std::uint8_t>(c < width ? (c + 3 * i + 1) % 256 : 0));
  return f;
}

}  // namespace

class DrawFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void paletteColorIsBgrToRgb();
  void workedExampleThreeByTwo();
  void positionIsFlooredAndClipped_data();
  void positionIsFlooredAndClipped();
  void emptyFrameClearsTheDisplay();
  void drawingTwiceIsIdentical();
  void shortPixelsAreNotPainted();
  void oddWidthPaintsTheSpareColumn();
  void zeroHeightDoesNotWiden();
  void hugeFrameIsSafe();
  void zoomEnlargesThePlainDrawing_data();
  void zoomEnlargesThePlainDrawing();
  void hugeFrameZoomedIsSafe();
};

void DrawFrameTest::paletteColorIsBgrToRgb() {
  Bytes palette(1024, 0);
  palette[4 * 7 + 0] = 0x30;  // blue
  palette[4 * 7 + 1] = 0x20;  // green
  palette[4 * 7 + 2] = 0x10;  // red
  palette[4 * 7 + 3] = 0xEE;  // ignored
  QCOMPARE(PaletteColor(palette, 7), PlatformColor{0x00302010});
  QCOMPARE(PaletteColor(Bytes{}, 7), PlatformColor{0});  // nothing there reads as black, never past the end
}

void DrawFrameTest::workedExampleThreeByTwo() {
  Surfaces s;
  SprFrame frame{3, 2, 5, 1, {0x00, 0x07, 0x08, 0x00, 0x05, 0x00, 0x00, 0x00}};
  s.Draw(frame);
  QCOMPARE(frame.Width, 4);
  QCOMPARE(s.buffer.Width(), 5);
  QCOMPARE(s.buffer.Height(), 3);
  const std::uint8_t rows[3][4] = {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 7, 8, 0}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const PlatformColor want = (y == 0 || x == 4) ? kBufferBack : s.Color(rows[y][x]);
      QVERIFY2(s.buffer.Pixel(x, y) == want, qPrintable(QString("buffer pixel %1,%2").arg(x).arg(y)));
    }
  }
  ExpectOnDisplay(s, frame, 142 - 2, 116 - 1);  // floor(284 / 2 - 2), floor(350 / 3 - 1)
}

void DrawFrameTest::positionIsFlooredAndClipped_data() {
  QTest::addColumn<int>("scaleWidth");
  QTest::addColumn<int>("scaleHeight");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");
  QTest::newRow("101 wide widened to 104 in 285") << 285 << 300 << 101 << 1 << 90 << 99;
  QTest::newRow("floor below zero: -2, not -1") << 101 << 30 << 101 << 25 << -2 << -3;
  QTest::newRow("larger than the display on every side") << 100 << 60 << 400 << 300 << -150 << -130;
}

void DrawFrameTest::positionIsFlooredAndClipped() {
  QFETCH(int, scaleWidth);
  QFETCH(int, scaleHeight);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, x);
  QFETCH(int, y);
  Surfaces s;
  s.scale = QSize(scaleWidth, scaleHeight);
  const auto stride = static_cast<std::int32_t>(RowStride(width));
  SprFrame frame = Patterned(width, height, stride);
  s.Draw(frame);
  QCOMPARE(frame.Width, stride);
  ExpectOnDisplay(s, frame, x, y);
}

void DrawFrameTest::emptyFrameClearsTheDisplay() {
  Surfaces s;
  SprFrame before = Patterned(4, 4, 4);
  s.Draw(before);  // something on the display first
  SprFrame empty;
  s.Draw(empty);
  QCOMPARE(empty.Width, 0);
  QCOMPARE(s.buffer.Width(), 1);
  QCOMPARE(s.buffer.Height(), 1);
  QCOMPARE(s.buffer.Pixel(0, 0), kBufferBack);
  ExpectOnDisplay(s, empty, 0, 0);
}

void DrawFrameTest::drawingTwiceIsIdentical() {
  for (const std::int32_t width : {5, 8}) {  // widened once; already a multiple of 4
    Surfaces s;
    SprFrame frame = Patterned(width, 3, static_cast<std::int32_t>(RowStride(width)));
    s.Draw(frame);
    const QImage first = s.display.Image().copy();
    const std::int32_t widened = frame.Width;
    s.Draw(frame);
    QCOMPARE(frame.Width, widened);
    QCOMPARE(widened, static_cast<std::int32_t>(RowStride(width)));
    QCOMPARE(s.display.Image(), first);
  }
}

void DrawFrameTest::shortPixelsAreNotPainted() {
  // Four wide, three high, but only six bytes: the rest of the buffer stays as cleared.
  Surfaces s;
  SprFrame frame{4, 3, 0, 1, {1, 2, 3, 4, 5, 6}};
  s.Draw(frame);
  QCOMPARE(frame.Width, 4);
  const int want[4][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {5, 6, -1, -1}, {1, 2, 3, 4}};  // buffer rows 0-3
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      QCOMPARE(s.buffer.Pixel(x, y), want[y][x] < 0 ? kBufferBack : s.Color(static_cast<std::uint8_t>(want[y][x])));
}

void DrawFrameTest::oddWidthPaintsTheSpareColumn() {
  // Eight bytes over three rows of three: the width stays odd, and each pair's second pixel of
  // the last pair lands in the buffer's spare column 3, read from the next stored row.
  Surfaces s;
  SprFrame frame{3, 3, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  s.Draw(frame);
  QCOMPARE(frame.Width, 3);
  const int want[4][4] = {{-1, -1, -1, -1}, {7, 8, -1, -1}, {4, 5, 6, 7}, {1, 2, 3, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      QCOMPARE(s.buffer.Pixel(x, y), want[y][x] < 0 ? kBufferBack : s.Color(static_cast<std::uint8_t>(want[y][x])));
}

void DrawFrameTest::zeroHeightDoesNotWiden() {
  Surfaces s;
  SprFrame frame{3, 0, 0, 1, {1, 2, 3, 0}};
  s.Draw(frame);  // would widen forever
  QCOMPARE(frame.Width, 3);
  QCOMPARE(s.buffer.Width(), 4);
  QCOMPARE(s.buffer.Height(), 1);
  ExpectOnDisplay(s, SprFrame{}, 0, 0);
}

void DrawFrameTest::hugeFrameIsSafe() {
  // A frame that claims 32767 x 32767 pixels but holds a few: no widening, no gigabyte buffer.
  Surfaces s;
  SprFrame frame{32767, 32767, 0, 1, Bytes(4096, 9)};
  s.Draw(frame);
  QCOMPARE(frame.Width, 32767);
  QCOMPARE(s.buffer.Width(), 32768);
  QVERIFY(s.buffer.Image().width() <= PictureBox::kMaxStored);
  // Stored row 0 belongs at buffer row 32767, beyond the stored part: nothing stored is painted.
  QCOMPARE(s.buffer.Pixel(0, PictureBox::kMaxStored - 1), kBufferBack);
}

void DrawFrameTest::zoomEnlargesThePlainDrawing_data() {
  QTest::addColumn<int>("zoom");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::newRow("2x, 7 x 5") << 2 << 7 << 5;
  QTest::newRow("3x, 7 x 5") << 3 << 7 << 5;
  QTest::newRow("3x, 10 x 9") << 3 << 10 << 9;
  QTest::newRow("8x, 40 x 30, clipped") << 8 << 40 << 30;
}

// At zoom z the display holds the 1x drawing's frame block enlarged z times, nearest neighbour,
// with its corner where the placement rule puts the enlarged size.
void DrawFrameTest::zoomEnlargesThePlainDrawing() {
  QFETCH(int, zoom);
  QFETCH(int, width);
  QFETCH(int, height);
  const auto stride = static_cast<std::int32_t>(RowStride(width));
  Surfaces plain;
  SprFrame a = Patterned(width, height, stride);
  plain.Draw(a);
  const int x1 = static_cast<int>(std::floor(284 / 2.0 - a.Width / 2.0));
  const int y1 = static_cast<int>(std::floor(350 / 3.0 - height / 2.0));

  Surfaces zoomed;
  SprFrame b = Patterned(width, height, stride);
  FrameView view{zoom, {}};
  DrawFrame(zoomed.header, b, zoomed.display, zoomed.buffer, zoomed.scale, view);
  QCOMPARE(b, a);  // the same widening
  const int xz = static_cast<int>(std::floor(284 / 2.0 - a.Width * zoom / 2.0));
  const int yz = static_cast<int>(std::floor(350 / 3.0 - height * zoom / 2.0));
  for (int dy = 0; dy < zoomed.display.Height(); ++dy) {
    for (int dx = 0; dx < zoomed.display.Width(); ++dx) {
      const int col = dx - xz;
      const int row = dy - yz;
      const bool inside = col >= 0 && row >= 0 && col < a.Width * zoom && row < height * zoom;
      const PlatformColor want = inside ? plain.display.Pixel(x1 + col / zoom, y1 + row / zoom) : kDisplayBack;
      if (zoomed.display.Pixel(dx, dy) != want) QFAIL(qPrintable(QString("display pixel %1,%2").arg(dx).arg(dy)));
    }
  }
}

// The largest frame a file can describe, at the largest zoom, placed and panned to its corners.
void DrawFrameTest::hugeFrameZoomedIsSafe() {
  Surfaces s;
  SprFrame frame{32767, 32767, 0, 1, Bytes(64, 5)};
  const int side = 32767 * kMaxZoom;
  const QPoint corners[] = {QPoint(0, 0), QPoint(286 - side, 253 - side)};
  for (const QPoint pan : {QPoint(1 << 30, 1 << 30), QPoint(-(1 << 30), -(1 << 30))}) {
    FrameView view{kMaxZoom, pan};
    DrawFrame(s.header, frame, s.display, s.buffer, s.scale, view);
    FrameView again = view;
    QCOMPARE(PlaceFrame(32767, 32767, s.scale, QSize(286, 253), again), corners[pan.x() > 0 ? 0 : 1]);
    QCOMPARE(again.pan, view.pan);  // the pan kept is the one applied
  }
  FrameView over{99, {}};
  DrawFrame(s.header, frame, s.display, s.buffer, s.scale, over);
  QCOMPARE(over.zoom, kMaxZoom);
}

QTEST_MAIN(DrawFrameTest)
#include "draw_frame_test.moc"
