// The grid of palette indexes that the GIF encoder reads: rows top first, `Width` columns each.
//
// A grid is a view: row k starts at First + k * Step in the bytes it looks at, so a frame's
// bottom-up pixel string serves as a top-first grid (negative step) without being copied. Bytes
// the view would take from outside its data read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pellmire {

class PixelGrid {
 public:
  PixelGrid() = default;
  PixelGrid(std::span<const std::uint8_t> data, std::int32_t width, std::int32_t height, std::int64_t first,
            std::int64_t step)
      : data_(data), width_(width), height_(height), first_(first), step_(step) {}

  // Rows stored top first, back to back, `stride` bytes apart.
  static PixelGrid TopDown(std::span<const std::uint8_t> cells, std::int32_t width, std::int32_t height,
                           std::int32_t stride) {
    return {cells, width, height, 0, stride};
  }

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // Row k (0 is the top row): `Width` readable bytes. When the row lies wholly inside the data
  // this is a pointer into it; otherwise the row is assembled in `scratch` (Width bytes).
  const std::uint8_t* Row(std::int32_t k, std::uint8_t* scratch) const;

 private:
  std::span<const std::uint8_t> data_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int64_t first_ = 0;
  std::int64_t step_ = 0;
};

}  // namespace pellmire
