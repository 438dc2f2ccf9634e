// Zero-run unpacking of a frame's pixels and conversion of the file palette.
//
// Both results are exactly the parts of an 8-bit bottom-up BMP: rows last-first, each followed by
// zero bytes up to a multiple of 4, and colour entries of blue, green, red, 0.
#pragma once

#include <cstdint>
#include <span>

#include "sprite/spr_records.h"

namespace pellmire {

// Zero bytes that follow a row of `width` pixels to reach a multiple of 4 (0, 3, 2 or 1).
constexpr std::int64_t RowPadding(std::int64_t width) { return (4 - width % 4) % 4; }
constexpr std::int64_t RowStride(std::int64_t width) { return width + RowPadding(width); }

// The smallest width, not below `width`, whose `height` rows hold `length` bytes: for a frame as
// read, its padded row stride. Drawing widens a frame's stored Width to it, and the GIF writers
// take it as the image width. A height of 0 or less leaves the width as it is: no number of such
// rows covers anything.
constexpr std::int64_t CoveringWidth(std::int64_t width, std::int64_t height, std::int64_t length) {
  if (height <= 0) return width;
  const std::int64_t cover = (length + height - 1) / height;
  return cover > width ? cover : width;
}

// Number of pixels the packed data decodes to: a 0 followed by n stands for n zero pixels, any
// other byte for itself. A lone 0 as the last byte is a run of no pixels.
std::int64_t DecodedLength(std::span<const std::uint8_t> packed);

// Decodes `packed` (rows top first, `width` pixels each, no padding) into the bottom-up padded
// pixel string. The row count comes from the decoded length alone, ceil(D / width); a short last
// row still gets the full padding. A width of 0 or less yields an empty string.
Bytes UnpackFrame(std::span<const std::uint8_t> packed, std::int32_t width);
// The same, for a caller that has just counted DecodedLength(packed) itself.
Bytes UnpackFrame(std::span<const std::uint8_t> packed, std::int32_t width, std::int64_t decoded);

// File form (red, green, blue, alpha) to memory form (blue, green, red, 0), group by group of four
// bytes; a trailing partial group is converted as far as it goes, keeping the input's length.
Bytes ConvertPalette(std::span<const std::uint8_t> palette);

}  // namespace pellmire
