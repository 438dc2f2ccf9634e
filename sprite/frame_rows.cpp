#include "sprite/frame_rows.h"

#include <algorithm>

#include "sprite/frame_unpack.h"

namespace pellmire {

std::int32_t FrameStride(const SprFrame& frame) {
  return static_cast<std::int32_t>(
      CoveringWidth(frame.Width, frame.Height, static_cast<std::int64_t>(frame.Pixels.size())));
}

PixelGrid BuildPixelGrid(const SprFrame& frame, std::int32_t width) {
  const std::int32_t w = std::max(width, 0);
  const std::int32_t h = std::max(frame.Height, 0);
  // Bottom-up storage read top first: row k starts at (h - 1 - k) * w.
  return {frame.Pixels, w, h, static_cast<std::int64_t>(h - 1) * w, -std::int64_t{w}};
}

}  // namespace pellmire
