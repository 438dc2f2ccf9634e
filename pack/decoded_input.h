// An input file as its decoder gives it: frames of palette indexes with the colour table they
// index, or of RGBA colours, before they are mapped onto the sprite's palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/decode_budget.h"
#include "sprite/spr_records.h"
#include "sprite/spr_writer.h"

namespace pellmire::pack {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool SameColour(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The colours an indexed input's pixels stand for. `count` entries are the input's own (a PNG's
// PLTE, a GIF's colour table, a BMP's, an SPR's 256); the rest read as opaque black. Alpha is the
// input's transparency (a PNG's tRNS, a GIF's transparent index, index 0 of an SPR), 255 where
// it has none.
struct ColourTable {
  std::array<Rgba, 256> colours{};
  std::int32_t count = 0;
};

// Where a GIF's image lies on its screen and what happens after it is shown, for --composite.
struct GifPlacement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t disposal = 0;           // 0 or 1: left; 2: cleared to the background; 3: the screen before it restored
  std::int32_t transparentIndex = -1;  // pixels of this index are not drawn; -1: none
};

// Where an atlas's frame lies on its sheet: the rectangle of width x height at fromX, fromY, put
// at atX, atY of the frame (not 0, 0 for a trimmed frame); the rest of the frame is index 0, or
// transparent.
struct SheetPart {
  std::int32_t fromX = 0, fromY = 0, width = 0, height = 0, atX = 0, atY = 0;
};

struct InputFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool truecolour = false;  // pixels are RGBA, 4 bytes a pixel; else palette indexes
  Bytes pixels;             // rows top first, no padding
  std::int32_t table = 0;   // indexed: its colour table in DecodedInput::tables
  std::string name;         // how a message names it in its file: "frame 3", "image 2"; "" for a file's one frame
  GifPlacement placement;   // --composite GIF images only
  // An atlas's frame: its pixels are part of DecodedInput::sheet, and `pixels` is empty.
  std::optional<SheetPart> part;
};

struct DecodedInput {
  std::vector<InputFrame> frames;
  std::vector<ColourTable> tables;
  // An SPR's palette as its file holds it, the fourth byte of each entry with it.
  std::optional<std::array<std::uint8_t, kSprPaletteBytes>> sprPalette;
  // A GIF read with --composite: its frames are its images, drawn in turn on a screen this large.
  bool composite = false;
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  // An atlas's sheet, which its frames are parts of.
  InputFrame sheet;
  // The frames' bytes in the decoding budget, until the input is dropped.
  BudgetHold hold;
};

// The frame's pixels: its own, or an atlas's frame made in `scratch` from the sheet.
std::span<const std::uint8_t> FramePixels(const DecodedInput& input, const InputFrame& frame, Bytes& scratch);

// Decoded bytes of `width` x `height` pixels of `bytesPerPixel`, for the budget.
inline std::uint64_t PixelBytes(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
         static_cast<std::uint64_t>(bytesPerPixel);
}

}  // namespace pellmire::pack
