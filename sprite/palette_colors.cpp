/*
 * Reads colours out of the blue, green, red, 0 palette, singly or as a packed table built entry by
 * entry.
 */
#include "sprite/palette_colors.h"

namespace pellmire {

Rgb PaletteEntry(std::span<const std::uint8_t> palette, std::uint8_t index) {
  const std::size_t at = std::size_t{4} * index;
  const auto byteAt = [&](std::size_t k) -> std::uint8_t { return k < palette.size() ? palette[k] : 0; };
  return {byteAt(at + 2), byteAt(at + 1), byteAt(at)};
}

std::optional<RgbTable> PaletteRgbTable(std::span<const std::uint8_t> palette) {
  // Entry 255 ends at byte 1023, so a shorter palette gives no table rather than one padded with
  // black.
  if (palette.size() < 1024) return std::nullopt;
  RgbTable table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb c = PaletteEntry(palette, static_cast<std::uint8_t>(i));
    table[3 * i] = c.red;
    table[3 * i + 1] = c.green;
    table[3 * i + 2] = c.blue;
  }
  return table;
}

}  // namespace pellmire
