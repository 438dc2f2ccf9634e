// Where the writers get their frames: the frames in memory (the viewer's sprite), or frames
// decoded one at a time from a file as they are written (the converter), so that an export holds
// a few frames rather than the whole sprite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire {

// What the writers must know of a frame before its pixels: its number, its stored size and its
// working width (FrameStride: the padded row stride, for a frame as read).
struct FrameShape {
  std::int32_t number = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
};

FrameShape ShapeOf(const SprFrame& frame);

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Elements 0 to Size() - 1, as in SprFrames: frame k is element k - 1, the last an empty record.
  virtual std::int32_t Size() const = 0;
  virtual FrameShape Shape(std::int32_t element) const = 0;
  // Runs `use` with the element and returns "", or returns why it cannot be had (the file changed
  // since it was checked, say). Called from several threads at once by the parallel writers; a
  // frame given to `use` is read only. Its Height and Pixels are what the shape says.
  virtual std::string With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const = 0;
};

// The frames as they are in memory. The writers read a frame's Width (through its shape) on the
// calling thread only: drawing may widen it meanwhile, which leaves the working width as it was.
class MemoryFrames final : public FrameSource {
 public:
  explicit MemoryFrames(const SprFrames& frames) : frames_(frames) {}
  std::int32_t Size() const override { return static_cast<std::int32_t>(frames_.size()); }
  FrameShape Shape(std::int32_t element) const override;
  std::string With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const override;

 private:
  const SprFrames& frames_;
};

}  // namespace pellmire
