#include "viewer/draw_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sprite/frame_unpack.h"

namespace pellmire {

PlatformColor PaletteColor(const Bytes& palette, std::uint8_t index) {
  const std::size_t at = 4u * index;
  const auto byteAt = [&](std::size_t k) -> PlatformColor { return k < palette.size() ? palette[k] : 0u; };
  // Entry bytes are blue, green, red: B x 65536 + G x 256 + R.
  return byteAt(at) << 16 | byteAt(at + 1) << 8 | byteAt(at + 2);
}

void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale) {
  const auto length = static_cast<std::int64_t>(frame.Pixels.size());

  // 1. Widen: the smallest width whose Height rows hold every byte (products in 64 bits).
  frame.Width = static_cast<std::int32_t>(
      std::min<std::int64_t>(CoveringWidth(frame.Width, frame.Height, length), std::numeric_limits<std::int32_t>::max() - 1));
  const std::int64_t w = frame.Width;
  const std::int64_t h = frame.Height;

  // 2. The buffer, one column and one row larger than the frame.
  buffer.Cls();
  buffer.SetSize(static_cast<int>(std::clamp<std::int64_t>(w + 1, 0, std::numeric_limits<int>::max())),
                 static_cast<int>(std::clamp<std::int64_t>(h + 1, 0, std::numeric_limits<int>::max())));

  // 3. Position from the main window's inner size: floor, not truncation towards zero.
  std::int64_t x = 0;
  std::int64_t y = 0;
  if (w != 0 && h != 0) {
    x = static_cast<std::int64_t>(std::floor(scale.width() / 2.0 - static_cast<double>(w) / 2.0));
    y = static_cast<std::int64_t>(std::floor(scale.height() / 3.0 - static_cast<double>(h) / 2.0));
  }

  // 4. Paint straight into the buffer's scan lines, one palette lookup table for the frame.
  std::array<std::uint32_t, 256> lut{};
  for (int i = 0; i < 256; ++i) lut[static_cast<std::size_t>(i)] = ToRgb32(PaletteColor(header.Palette, static_cast<std::uint8_t>(i)));
  QImage& image = buffer.Image();
  const std::int64_t paintWidth = std::min<std::int64_t>(w + (w & 1), image.width());  // pairs of columns
  const std::uint8_t* pixels = frame.Pixels.data();
  for (std::int64_t i = 0; i < h && paintWidth > 0; ++i) {
    const std::int64_t row = h - i;
    const std::int64_t start = i * w;
    if (start >= length) break;
    if (row >= image.height()) continue;
    const std::int64_t n = std::min(paintWidth, length - start);
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(row)));
    for (std::int64_t c = 0; c < n; ++c) line[c] = lut[pixels[start + c]];
  }
  buffer.update();

  // 5. Show it.
  display.Cls();
  const auto clampInt = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
  };
  BitBlt(display, clampInt(x), clampInt(y), clampInt(w), clampInt(h), buffer, 0, 1);
}

}  // namespace pellmire
