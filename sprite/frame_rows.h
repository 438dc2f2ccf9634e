// A frame's pixels as the writers and the viewer read them: its working width, and its rows top
// first.
//
// A frame as read holds its rows bottom-up, each padded to a multiple of 4 bytes (frame_unpack.h).
// Its working width is the stored Width widened until Height rows cover the whole pixel string:
// for a frame as read, its padded row stride, drawn or not.
#pragma once

#include <cstdint>

#include "sprite/pixel_grid.h"
#include "sprite/spr_records.h"

namespace pellmire {

// The working width. A Height of 0 or less gives the stored Width.
std::int32_t FrameStride(const SprFrame& frame);

// The frame's rows top first, `width` columns each: grid row k is pixel-string bytes
// (Height - 1 - k) * width onwards. Pixels the string does not hold read as index 0.
PixelGrid BuildPixelGrid(const SprFrame& frame, std::int32_t width);

}  // namespace pellmire
