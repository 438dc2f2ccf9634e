// Reads a PNG file back with libpng's reader, which this program did not write: the tests check
// the PNG writers through it, chunk facts and every stored byte.
#pragma once

#include <png.h>

#include <span>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::tools {

struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int colorType = -1, bitDepth = 0;
  std::vector<png_color> palette;  // the PLTE chunk
  std::vector<png_byte> alphas;    // the tRNS chunk's entries
  Bytes pixels;                    // rows top first, as stored
};

// False when libpng refuses the file.
bool ReadPng(std::span<const std::uint8_t> file, DecodedPng& out);

}  // namespace pellmire::tools
