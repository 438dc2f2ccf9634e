// The in-memory sprite: one header and the frames array, filled by OpenSpr.
#pragma once

#include <cstdint>
#include <vector>

namespace pellmire {

using Bytes = std::vector<std::uint8_t>;

// The file stores these integers as signed 16-bit fields. They are held in 32 bits so that the
// widening of Width (to the row stride, when a frame is drawn) and every product of width and
// height stay exact for all sizes a file can describe.
struct SprFrame {
  std::int32_t Width = 0;       // true width as read; the padded row stride once drawn
  std::int32_t Height = 0;      // rows
  std::int32_t PackedSize = 0;  // bytes of zero-run packed data in the file
  std::int32_t Number = 0;      // 1-based position in the file
  Bytes Pixels;                 // palette indexes, rows bottom-up, each padded to 4 bytes

  bool operator==(const SprFrame&) const = default;
};

struct SprHeader {
  std::int32_t Count = 0;  // frames in the file
  Bytes Palette;           // 256 entries of blue, green, red, 0; empty after a wrong signature

  bool operator==(const SprHeader&) const = default;
};

// Index bounds 0 to Count inclusive: frame number k is element k - 1, and element Count is an
// empty record, so a sprite of 0 frames still has one (empty) element to show.
using SprFrames = std::vector<SprFrame>;

}  // namespace pellmire
