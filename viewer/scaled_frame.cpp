/*
 * Paints the backdrop over the display, then works through the display pixels the frame covers and
 * finds for each the buffer pixels it stands for. Enlarging copies one buffer pixel to several
 * display pixels, and reducing averages a block into one. Colours come from the buffer, while the
 * frame's own indices decide which pixels let the backdrop through, so buffer and frame must
 * belong together.
 */
#include "viewer/scaled_frame.h"

#include <algorithm>
#include <cstdint>

namespace pellmire {

namespace {

constexpr std::uint32_t Channel(std::uint32_t pixel, int shift) { return pixel >> shift & 0xFFu; }

}  // namespace

void FillBackdrop(PictureBox& display, Backdrop backdrop) {
  if (backdrop == Backdrop::PaletteColor) {
    // Cls asks for the repaint itself, so this path can return early.
    display.Cls();
    return;
  }
  QImage& image = display.Image();
  if (backdrop == Backdrop::Black || backdrop == Backdrop::White) {
    image.fill(ToRgb32(backdrop == Backdrop::Black ? RgbColor(0, 0, 0) : RgbColor(255, 255, 255)));
  } else {
    const std::uint32_t light = ToRgb32(kCheckerLight);
    const std::uint32_t dark = ToRgb32(kCheckerDark);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Squares whose column and row numbers add up to an odd number are dark, so the top left
        // one is light.
        line[x] = ((x / kCheckerSquare + y / kCheckerSquare) & 1) != 0 ? dark : light;
      }
    }
  }
  display.update();
}

void ShowScaledFrame(PictureBox& display, const PictureBox& buffer, const SprFrame& frame, QPoint corner,
                     const FrameView& view) {
  FillBackdrop(display, view.backdrop);
  const std::int64_t w = frame.Width;
  const std::int64_t h = frame.Height;
  if (w <= 0 || h <= 0) return;
  const QImage& from = buffer.Image();
  QImage& to = display.Image();
  // The frame's pixels that the buffer holds: columns below `columns`, rows below `rows`.
  const std::int64_t columns = std::min<std::int64_t>(w, from.width());
  // The frame starts at the buffer's row 1, so the buffer holds one frame row fewer than its
  // height.
  const std::int64_t rows = std::min<std::int64_t>(h, from.height() - 1);
  if (columns <= 0 || rows <= 0) return;
  const bool seeThrough = view.backdrop != Backdrop::PaletteColor;
  const auto length = static_cast<std::int64_t>(frame.Pixels.size());
  // Whether frame pixel (x, y), y counted from the top, is palette index 0.
  const auto clear = [&](std::int64_t x, std::int64_t y) {
    // Pixels holds the bottom row first. In a frame 4 wide and 3 high, (1, 0) is at (3 - 1 - 0) *
    // 4 + 1 = 9.
    const std::int64_t at = (h - 1 - y) * w + x;
    return seeThrough && at < length && frame.Pixels[static_cast<std::size_t>(at)] == 0;
  };
  const auto source = [&](std::int64_t y) {
    return reinterpret_cast<const std::uint32_t*>(from.constScanLine(static_cast<int>(y + 1)));
  };

  // Starting no earlier than the corner keeps dx - corner.x() and dy - corner.y() from going
  // negative, so the source positions below never do either.
  const std::int64_t left = std::max<std::int64_t>(corner.x(), 0);
  const std::int64_t top = std::max<std::int64_t>(corner.y(), 0);
  const std::int64_t right = std::min<std::int64_t>(to.width(), corner.x() + ScaledLength(columns, view));
  const std::int64_t bottom = std::min<std::int64_t>(to.height(), corner.y() + ScaledLength(rows, view));
  for (std::int64_t dy = top; dy < bottom; ++dy) {
    auto* out = reinterpret_cast<std::uint32_t*>(to.scanLine(static_cast<int>(dy)));
    if (view.shrink <= 1) {
      const std::int64_t y = (dy - corner.y()) / view.zoom;
      const std::uint32_t* in = source(y);
      for (std::int64_t dx = left; dx < right; ++dx) {
        // At zoom 4, the display columns 4 to 7 past the corner all give x = 1.
        const std::int64_t x = (dx - corner.x()) / view.zoom;
        if (!clear(x, y)) out[dx] = in[x];
      }
      continue;
    }
    const std::int64_t y0 = (dy - corner.y()) * view.shrink;
    const std::int64_t y1 = std::min(y0 + view.shrink, rows);
    for (std::int64_t dx = left; dx < right; ++dx) {
      const std::int64_t x0 = (dx - corner.x()) * view.shrink;
      // The last block can be partial: 10 columns at shrink 4 leave columns 8 and 9 for the third.
      const std::int64_t x1 = std::min(x0 + view.shrink, columns);
      // Taken before this pixel is overwritten, while it still holds the backdrop.
      const std::uint32_t behind = out[dx];
      std::uint64_t red = 0, green = 0, blue = 0;
      for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint32_t* in = source(y);
        for (std::int64_t x = x0; x < x1; ++x) {
          const std::uint32_t p = clear(x, y) ? behind : in[x];
          red += Channel(p, 16);
          green += Channel(p, 8);
          blue += Channel(p, 0);
        }
      }
      // Counts only the pixels summed, so a partial block at the edge is not darkened.
      const auto n = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
      // Adding n / 2 rounds to the nearest value: a sum of 11 over 4 pixels gives 13 / 4 = 3, not
      // 2.
      const auto mean = [n](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + n / 2) / n); };
      out[dx] = 0xFF000000u | mean(red) << 16 | mean(green) << 8 | mean(blue);
    }
  }
  display.update();
}

}  // namespace pellmire
