/*
 * Builds the palette a sprite stores, from a decoded input or from raw bytes, and writes colours
 * as hex text. A palette is 256 entries of four bytes, with entry i starting at byte 4 * i.
 */
#include "pack/pack_palette.h"

#include <algorithm>
#include <cstdio>

namespace pellmire::pack {

std::optional<PackPalette> PaletteOf(const DecodedInput& input, const std::string& source, std::string& why) {
  PackPalette palette;
  palette.source = source;
  if (input.sprPalette) {
    palette.file = *input.sprPalette;
    return palette;
  }
  // Only the first frame is asked; later frames with other tables do not change the result.
  if (input.frames.empty() || input.frames[0].truecolour) {
    why = "it has no palette to write (its pixels are colours, not indexes): give --palette FILE";
    return std::nullopt;
  }
  const ColourTable& table = input.tables.at(static_cast<std::size_t>(input.frames[0].table));
  if (table.count == 0) {
    why = "it has no colour table to take the palette from: give --palette FILE";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < 256; ++i) {
    // With a table of 16 colours, entries 0 to 15 come from it and 16 to 255 are black. The
    // table's own alpha is dropped, as the fourth byte is set to 255 below.
    const Rgba c = i < static_cast<std::size_t>(table.count) ? table.colours[i] : Rgba{0, 0, 0, 255};
    palette.file[4 * i] = c.r;
    palette.file[4 * i + 1] = c.g;
    palette.file[4 * i + 2] = c.b;
    palette.file[4 * i + 3] = 255;
  }
  return palette;
}

std::optional<PackPalette> RawPalette(std::span<const std::uint8_t> bytes, const std::string& source) {
  PackPalette palette;
  palette.source = source;
  if (bytes.size() == kSprPaletteBytes) {
    std::copy(bytes.begin(), bytes.end(), palette.file.begin());
    return palette;
  }
  if (bytes.size() != 768) return std::nullopt;
  for (std::size_t i = 0; i < 256; ++i) {
    // Spreads three bytes to four: entry 2 is read from bytes 6 to 8 and written to 8 to 10, with
    // 255 at 11.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(3 * i), 3,
                palette.file.begin() + static_cast<std::ptrdiff_t>(4 * i));
    palette.file[4 * i + 3] = 255;
  }
  return palette;
}

std::string ColourText(const Rgba& c) {
  char text[16];
  if (c.a == 255) {
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  } else {
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  }
  return text;
}

}  // namespace pellmire::pack
