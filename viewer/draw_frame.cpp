/*
 * Paints a frame's palette indexes into a buffer image and puts that image on the display, scaled
 * and moved as a FrameView asks. DrawFrame first widens the frame and limits the view's zoom and
 * shrink, then has PlaceFrame find the corner, since the placement uses the scaled size. Both
 * write their corrections back into the caller's frame and view. FramePointAt goes the other way,
 * from a display point to a frame pixel, and needs the same view and corner as the drawing.
 */
#include "viewer/draw_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sprite/frame_unpack.h"
#include "sprite/palette_colors.h"
#include "viewer/scaled_frame.h"

namespace pellmire {

PlatformColor PaletteColor(const Bytes& palette, std::uint8_t index) {
  const Rgb c = PaletteEntry(palette, index);
  return RgbColor(c.red, c.green, c.blue);
}

namespace {

// One axis of PlaceFrame: the rule's place, moved by `pan` no further than the bounds.
std::int64_t PlaceAxis(std::int64_t rule, std::int64_t size, std::int64_t displaySize, int& pan) {
  // Both bounds include the rule's place, so low never exceeds high. With size 300 on a display of
  // 100 and the rule at -100, the range is -200 to 0; a pan of 150 ends at 0 and is written back
  // as 100.
  const std::int64_t low = std::min(rule, displaySize - size);
  const std::int64_t high = std::max<std::int64_t>(rule, 0);
  const std::int64_t at = std::clamp(rule + pan, low, high);
  pan = static_cast<int>(at - rule);
  return at;
}

}  // namespace

std::int64_t ScaledLength(std::int64_t length, const FrameView& view) {
  // Integer division drops the remainder, so adding shrink - 1 first rounds up: 10 pixels at
  // shrink 4 give 13 / 4 = 3. A negative length needs no addition, as dropping the remainder
  // already rounds it up.
  if (view.shrink > 1) return length >= 0 ? (length + view.shrink - 1) / view.shrink : -((-length) / view.shrink);
  return length * view.zoom;
}

QPoint PlaceFrame(std::int64_t width, std::int64_t height, QSize scale, QSize display, FrameView& view) {
  if (width == 0 || height == 0) {
    view.pan = {};
    return {0, 0};
  }
  const std::int64_t w = ScaledLength(width, view);
  const std::int64_t h = ScaledLength(height, view);
  // Floor, not truncation towards zero.
  const auto x = static_cast<std::int64_t>(std::floor(scale.width() / 2.0 - static_cast<double>(w) / 2.0));
  // The frame's middle goes to a third of the height: 300 high with a scaled frame of 50 gives 100
  // - 25 = 75.
  const auto y = static_cast<std::int64_t>(std::floor(scale.height() / 3.0 - static_cast<double>(h) / 2.0));
  int panX = view.pan.x();
  int panY = view.pan.y();
  const std::int64_t atX = PlaceAxis(x, w, display.width(), panX);
  const std::int64_t atY = PlaceAxis(y, h, display.height(), panY);
  view.pan = {panX, panY};
  // Half the int range, so that a corner plus a size limited the same way still fits an int.
  const auto clampInt = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
  };
  return {clampInt(atX), clampInt(atY)};
}

void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale) {
  FrameView plain;
  DrawFrame(header, frame, display, buffer, scale, plain);
}

void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale,
               FrameView& view) {
  const auto length = static_cast<std::int64_t>(frame.Pixels.size());

  // 1. Widen: the smallest width whose Height rows hold every byte (products in 64 bits).
  frame.Width = static_cast<std::int32_t>(
      std::min<std::int64_t>(CoveringWidth(frame.Width, frame.Height, length), std::numeric_limits<std::int32_t>::max() - 1));
  // 64-bit copies keep w + 1 and the row offset i * w from overflowing.
  const std::int64_t w = frame.Width;
  const std::int64_t h = frame.Height;

  // 2. The buffer, one column and one row larger than the frame.
  buffer.Cls();
  buffer.SetSize(static_cast<int>(std::clamp<std::int64_t>(w + 1, 0, std::numeric_limits<int>::max())),
                 static_cast<int>(std::clamp<std::int64_t>(h + 1, 0, std::numeric_limits<int>::max())));

  // 3. Position from the main window's inner size.
  view.zoom = std::clamp(view.zoom, kMinZoom, kMaxZoom);
  // Zoom above 1 wins and resets shrink. ScaledLength tests shrink first, so leaving both above 1
  // would place the frame at its reduced size.
  view.shrink = view.zoom > 1 ? 1 : std::clamp(view.shrink, 1, kMaxShrink);
  const QPoint at = PlaceFrame(w, h, scale, QSize(display.Width(), display.Height()), view);

  // 4. Paint straight into the buffer's scan lines, one palette lookup table for the frame.
  std::array<std::uint32_t, 256> lut{};
  for (int i = 0; i < 256; ++i) lut[static_cast<std::size_t>(i)] = ToRgb32(PaletteColor(header.Palette, static_cast<std::uint8_t>(i)));
  QImage& image = buffer.Image();
  // An odd width of 5 paints 6 columns, just what the buffer holds. The extra column takes the
  // next stored row's first byte and lies outside the block copied to the display.
  const std::int64_t paintWidth = std::min<std::int64_t>(w + (w & 1), image.width());  // pairs of columns
  const std::uint8_t* pixels = frame.Pixels.data();
  for (std::int64_t i = 0; i < h && paintWidth > 0; ++i) {
    const std::int64_t row = h - i;
    const std::int64_t start = i * w;
    // Width is positive here, so start only grows and no later row can have pixels.
    if (start >= length) break;
    // Rows are painted from the bottom up, so one below the image's edge is skipped while later
    // ones may still fit.
    if (row >= image.height()) continue;
    // The last row may be partial: with 23 bytes and width 5, row 4 starts at 20 and paints 3
    // pixels.
    const std::int64_t n = std::min(paintWidth, length - start);
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(row)));
    for (std::int64_t c = 0; c < n; ++c) line[c] = lut[pixels[start + c]];
  }
  buffer.update();

  // 5. Show it.
  if (view.shrink > 1 || view.backdrop != Backdrop::PaletteColor) {
    ShowScaledFrame(display, buffer, frame, at, view);
    return;
  }
  display.Cls();
  const auto clampInt = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
  };
  // The source starts at row 1 because row 0 of the buffer holds no frame pixels.
  if (view.zoom == 1) {
    BitBlt(display, at.x(), at.y(), clampInt(w), clampInt(h), buffer, 0, 1);
  } else {
    ZoomBlt(display, at.x(), at.y(), clampInt(w), clampInt(h), buffer, 0, 1, view.zoom);
  }
}

std::optional<QPoint> FramePointAt(QPoint at, QPoint corner, std::int64_t width, std::int64_t height,
                                   const FrameView& view) {
  const std::int64_t dx = std::int64_t{at.x()} - corner.x();
  const std::int64_t dy = std::int64_t{at.y()} - corner.y();
  // Comparing scaled lengths also rejects every point when the width or height is 0.
  if (dx < 0 || dy < 0 || dx >= ScaledLength(width, view) || dy >= ScaledLength(height, view)) return std::nullopt;
  // At zoom 3 an offset of 7 falls in pixel 2; at shrink 4 an offset of 2 stands for pixel 8.
  const std::int64_t x = view.shrink > 1 ? dx * view.shrink : dx / std::max(view.zoom, 1);
  const std::int64_t y = view.shrink > 1 ? dy * view.shrink : dy / std::max(view.zoom, 1);
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace pellmire
