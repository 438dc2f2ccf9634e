// Reads a BMP file back with Qt's BMP reader (QImageReader, part of Qt GUI), a decoder this
// program did not write: the tests check the BMP writer through it, the size, the colour table
// and every pixel's palette index, beside the GIF (giflib) and PNG (libpng) read-backs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire::tools {

struct DecodedBmp {
  int width = 0, height = 0;
  int colorCount = 0;  // entries of the colour table
  Bytes colors;        // red, green, blue per entry
  Bytes pixels;        // width x height palette indexes, top row first
};

// Nothing when Qt refuses the file or reads it as anything but an indexed image; `why` then
// says which.
std::optional<DecodedBmp> ReadBmp(std::span<const std::uint8_t> file, std::string& why);

}  // namespace pellmire::tools
