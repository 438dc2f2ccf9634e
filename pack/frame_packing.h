// An input's frames put on the sprite's palette and packed into SPR records.
//
// Indexed frames keep their indexes: their colour table must be the palette's on every entry it
// has, or the frame is refused naming the first that differs, unless `remap` matches their
// colours onto the palette (colour_match.h). RGB frames are matched onto the palette; a colour
// the palette does not hold refuses the frame, naming the first few pixels, unless `nearest`.
//
// A GIF read with --composite is drawn as a browser shows it: the screen starts as index 0
// (transparent), each image is drawn at its place in turn (pixels of its transparent index are
// not drawn, and what falls outside the screen is cut off), the screen is then the frame, and the
// image's disposal applies before the next: 2 clears its rectangle to index 0, 3 puts back the
// screen as it was before the image, 0 and 1 leave it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/decoded_input.h"
#include "pack/pack_palette.h"
#include "sprite/spr_writer.h"

namespace pellmire::pack {

struct MapOptions {
  bool remap = false;
  bool nearest = false;
};

// One frame, packed or refused.
struct FrameOutcome {
  std::optional<PackedSprFrame> packed;
  std::string why;            // refused: the frame's name first ("image 3: ...")
  std::uint64_t changed = 0;  // pixels `nearest` gave another colour
};

// Every frame of the input, in order, made on up to `threads` threads (a composite GIF's in
// turn). A frame that is refused does not stop the others: only the frames chosen for the sprite
// must pack. A frame too large for an SPR record is refused before its pixels are made.
std::vector<FrameOutcome> PackInputFrames(const DecodedInput& input, const PackPalette& palette,
                                          const MapOptions& options, std::int32_t threads = 1);

}  // namespace pellmire::pack
