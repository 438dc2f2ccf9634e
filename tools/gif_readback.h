// Reads a GIF file back with giflib, a decoder this program did not write: the tests and the
// writers' fuzz target check every file the writers make through it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::tools {

struct DecodedImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  bool localColorMap = false;
  Bytes pixels;           // width x height indexes, top row first
  int controls = 0;       // graphic control extensions that came before this image
  bool hasControl = false;
  int disposal = 0;       // of the last control extension before the image
  int delay = 0;          // hundredths of a second
  int transparent = -1;   // transparent index, -1 when none
};

struct DecodedGif {
  std::string version;  // the signature as written: "GIF87a" or "GIF89a"
  int width = 0, height = 0;  // the logical screen
  int colorCount = 0;         // entries of the global colour table
  Bytes colors;               // red, green, blue per entry of the global table
  std::optional<int> loopCount;  // from the NETSCAPE2.0 application extension
  std::vector<DecodedImage> images;
};

// Nothing when giflib refuses the file; `why` then holds giflib's words.
std::optional<DecodedGif> ReadGif(std::span<const std::uint8_t> file, std::string& why);

}  // namespace pellmire::tools
