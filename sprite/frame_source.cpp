/*
 * Serves frames held in memory by reference, without copying pixels. Elements are not
 * range-checked.
 */
#include "sprite/frame_source.h"

#include "sprite/frame_rows.h"

namespace pellmire {

FrameShape ShapeOf(const SprFrame& frame) { return {frame.Number, frame.Width, frame.Height, FrameStride(frame)}; }

FrameShape MemoryFrames::Shape(std::int32_t element) const { return ShapeOf(frames_[static_cast<std::size_t>(element)]); }

// The frame is already in memory, so the returned reason is always empty.
std::string MemoryFrames::With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const {
  use(frames_[static_cast<std::size_t>(element)]);
  return {};
}

}  // namespace pellmire
