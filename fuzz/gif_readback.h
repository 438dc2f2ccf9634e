// Reads a GIF file back with giflib, a decoder this program did not write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::fuzz {

struct DecodedImage {
  int left = 0, top = 0, width = 0, height = 0;
  Bytes raster;  // width x height indexes, top row first
  bool hasControl = false;
  int transparentIndex = -1;  // -1: none
  int delay = 0;              // hundredths of a second
};

struct DecodedGif {
  std::string signature;  // "GIF87a" or "GIF89a"
  int screenWidth = 0, screenHeight = 0;
  std::array<std::uint8_t, 768> colors{};  // red, green, blue per entry
  std::vector<DecodedImage> images;
};

// Nothing when giflib refuses the file; `why` then holds giflib's words.
std::optional<DecodedGif> ReadGif(const Bytes& file, std::string& why);

}  // namespace pellmire::fuzz
