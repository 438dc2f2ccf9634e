// The palette a sprite is written with, and where it comes from: an SPR's palette bytes, or an
// indexed image's colour table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pack/decoded_input.h"

namespace pellmire::pack {

struct PackPalette {
  // As the file holds it: red, green, blue and a fourth byte per entry.
  std::array<std::uint8_t, kSprPaletteBytes> file{};
  std::string source;  // the file it came from, for messages

  Rgba Colour(std::size_t index) const { return {file[4 * index], file[4 * index + 1], file[4 * index + 2], 255}; }
};

// An SPR input's palette bytes as they are; otherwise the colour table of the input's first
// frame, each entry's fourth byte 255 (opaque, as the project's sprites hold it) and the entries
// the table lacks opaque black. Empty, with `why`, when the first frame has no colour table (an
// RGB image).
std::optional<PackPalette> PaletteOf(const DecodedInput& input, const std::string& source, std::string& why);

// A raw palette file: 1024 bytes of 256 red, green, blue and fourth bytes as they are, or 768
// bytes of 256 red, green and blue with 255 as the fourth; empty for any other size.
std::optional<PackPalette> RawPalette(std::span<const std::uint8_t> bytes, const std::string& source);

// "#rrggbb", or "#rrggbbaa" for a colour not fully opaque.
std::string ColourText(const Rgba& c);

}  // namespace pellmire::pack
