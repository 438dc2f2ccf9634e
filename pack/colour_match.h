// Colours matched to palette indexes, for --remap and for RGB inputs.
//
// A fully transparent colour is index 0. An opaque colour is the palette entry of the same red,
// green and blue: the index it had, when the caller names one whose entry has that colour (so an
// image already in the palette keeps its indexes), else the lowest such index from 1, index 0
// only when no other entry has it (index 0 is the transparent one in GIF89a and PNG exports).
// Any other colour, or a partly transparent one, is not exact: with --nearest, a colour less than
// half opaque becomes index 0 and any other the nearest entry from 1 by distance in red, green
// and blue (the lowest index of equals).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "pack/decoded_input.h"
#include "pack/pack_palette.h"

namespace pellmire::pack {

class ColourMatch {
 public:
  ColourMatch(const PackPalette& palette, bool nearest);

  // The index for `c`, or -1 when no entry is exact and nearest matching is off; `exact` says
  // whether the index has exactly that colour. `prefer`: an index to keep when its entry is the
  // colour, or -1.
  int Match(const Rgba& c, int prefer, bool& exact);

 private:
  static std::uint32_t Key(const Rgba& c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }
  int Nearest(const Rgba& c);

  std::array<Rgba, 256> colours_{};
  bool nearest_ = false;
  // Made at the first match: most inputs keep their indexes and never match a colour.
  std::unordered_map<std::uint32_t, std::uint8_t> exact_;
  std::unordered_map<std::uint32_t, std::uint8_t> nearestFound_;
};

// The first of the table's own entries whose colour (red, green, blue) is not the palette's, or
// -1 when all are.
int FirstDifference(const ColourTable& table, const PackPalette& palette);

}  // namespace pellmire::pack
