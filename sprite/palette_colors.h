// The in-memory palette (256 entries of blue, green, red, 0) as red, green and blue colours, the
// one conversion every writer and window uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pellmire {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// Entry `index` (0 to 255): red, green and blue from bytes 4 x index + 2, + 1 and + 0. Bytes the
// palette does not hold read as 0 (an empty palette, after a wrong signature, is all black).
Rgb PaletteEntry(std::span<const std::uint8_t> palette, std::uint8_t index);

// 256 entries of red, green, blue, as GIF and PNG colour tables hold them.
using RgbTable = std::array<std::uint8_t, 768>;

// The whole table; empty when the palette holds fewer than 1024 bytes (a sprite whose signature
// did not match).
std::optional<RgbTable> PaletteRgbTable(std::span<const std::uint8_t> palette);

}  // namespace pellmire
