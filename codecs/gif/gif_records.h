// The records of a GIF file, appended to a byte buffer.
//
// Records, all 16-bit fields unsigned little-endian (GIF89a sections 18, 20, 23, 26):
//   screen descriptor  7 bytes: width, height, F7 (global table of 256 entries, 8-bit colour), 0, 0
//   control extension  8 bytes: 21 F9 04, flags, delay in hundredths of a second, index 0, 0
//   image descriptor  10 bytes: 2C, left 0, top 0, width, height, 07 (no local table)
//   loop extension    19 bytes: 21 FF 0B "NETSCAPE2.0" 03 01, loop count (0: forever), 0
// The compact forms write the colour table only as long as the indexes used need (2 to 256
// entries, a power of two), control extensions with their own disposal and transparent index,
// and images anywhere on the screen with a clean flag byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sprite/palette_colors.h"
#include "sprite/spr_records.h"

namespace pellmire {

// 256 entries of red, green, blue: the global colour table, the sprite's palette
// (PaletteRgbTable).
using GifColorTable = RgbTable;

// Flag bytes of the control extension: disposal method 2 (restore to background), with or
// without the transparent colour flag.
inline constexpr std::uint8_t kGifFlagsTransparent = 0x09;
inline constexpr std::uint8_t kGifFlagsOpaque = 0x08;

void PutGifSignature(Bytes& out, bool gif89a);
void PutScreenDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height, const GifColorTable& table);
void PutControlExtension(Bytes& out, std::uint8_t flags, std::uint16_t delay, std::uint8_t transparentIndex = 0);
void PutImageDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height);
// `repeats`: times the animation plays again after the first (0: forever).
void PutLoopExtension(Bytes& out, std::uint16_t repeats = 0);
// An animation that plays `times` times in all (0: forever, up to 65536): the loop extension, or
// none for once.
void PutLoopFor(Bytes& out, std::int32_t times);

// The compact forms' records: the first `entries` colours of the table (a power of two, 2 to
// 256), and an image at left, top with no local table.
void PutScreenDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height, const GifColorTable& table,
                         std::int32_t entries);
void PutImageDescriptorAt(Bytes& out, std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
// Control extension flags: disposal 1 (leave in place) or 2 (restore to background), and the
// transparent colour flag.
std::uint8_t GifControlFlags(bool disposeToBackground, bool transparent);
inline void PutTrailer(Bytes& out) { out.push_back(0x3B); }

}  // namespace pellmire
