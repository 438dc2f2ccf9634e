// The pieces both GIF writers share: colour table, working width, pixel grid, and the records.
//
// Records, all 16-bit fields unsigned little-endian (GIF89a sections 18, 20, 23, 26):
//   screen descriptor  7 bytes: width, height, F7 (global table of 256 entries, 8-bit colour), 0, 0
//   control extension  8 bytes: 21 F9 04, flags, delay in hundredths of a second, index 0, 0
//   image descriptor  10 bytes: 2C, left 0, top 0, width, height, 07 (no local table)
//   loop extension    19 bytes: 21 FF 0B "NETSCAPE2.0" 03 01, loop count 0 (forever), 0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "export/pixel_grid.h"
#include "sprite/spr_records.h"

namespace pellmire {

// 256 entries of red, green, blue.
using GifColorTable = std::array<std::uint8_t, 768>;

// Entry i takes red, green and blue from bytes 4i + 2, 4i + 1 and 4i of the in-memory palette.
// Empty when the palette holds fewer than 1024 bytes (a sprite whose signature did not match).
std::optional<GifColorTable> FillColorTable(std::span<const std::uint8_t> palette);

// The image width: the stored Width, widened until Height rows of it cover the whole pixel
// string. For a frame as read that is its padded row stride, drawn or not. A Height of 0 or less
// gives the stored Width.
std::int32_t FrameStride(const SprFrame& frame);

// The frame's rows top first, `width` columns each: grid row k is pixel-string bytes
// (Height - 1 - k) * width onwards. Pixels the string does not hold read as index 0.
PixelGrid BuildPixelGrid(const SprFrame& frame, std::int32_t width);

// Flag bytes of the control extension: disposal method 2 (restore to background), with or
// without the transparent colour flag.
inline constexpr std::uint8_t kGifFlagsTransparent = 0x09;
inline constexpr std::uint8_t kGifFlagsOpaque = 0x08;

void PutGifSignature(Bytes& out, bool gif89a);
void PutScreenDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height, const GifColorTable& table);
void PutControlExtension(Bytes& out, std::uint8_t flags, std::uint16_t delay);
void PutImageDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height);
void PutLoopExtension(Bytes& out);
inline void PutTrailer(Bytes& out) { out.push_back(0x3B); }

}  // namespace pellmire
