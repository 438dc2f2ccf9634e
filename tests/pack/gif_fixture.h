// GIF files written with giflib's encoder, for the tests of the GIF input: images placed anywhere
// on the screen, with a disposal, a transparent index, a local colour table, interlaced rows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::pack::testing_gif {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  int disposal = 0;      // DISPOSAL_UNSPECIFIED, _DO_NOT, _BACKGROUND, _PREVIOUS: 0 to 3
  int transparent = -1;  // NO_TRANSPARENT_COLOR
  Bytes pixels;          // rows top first
  std::optional<std::vector<Colour>> localTable;
  bool interlaced = false;
};

// A GIF89a of this screen and global colour table (a power of two of entries, 2 to 256).
Bytes GifOf(int screenWidth, int screenHeight, const std::vector<Colour>& table, const std::vector<GifImage>& images);

}  // namespace pellmire::pack::testing_gif
