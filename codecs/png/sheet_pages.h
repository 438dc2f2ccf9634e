// A sheet split into pages for textures of a limited size (--max-sheet): when the one sheet
// would be larger than the limit on a side, the frames fill pages of at most that size in frame
// order, each page laid out like a sheet of its own (cells as large as the sprite's largest
// frame, rows as close to square as the page allows), and one JSON file lists every page with
// its frames, in the multi-atlas form Phaser 3's multiatlas loader reads:
// {"textures": [{"image", "format", "size", "scale", "frames": [...]}, ...], "meta": {...}}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/animation_timing.h"
#include "codecs/png/png_frames.h"
#include "sprite/frame_source.h"

namespace pellmire {

// Frames 1 to `count` on sheets of at most `maxSide` pixels a side (0: no limit): the one sheet
// of LayOutSheet when it fits, else the pages; cells keep the frames' numbers. Empty, with `why`,
// when a single cell is larger than `maxSide`.
std::vector<SheetLayout> LayOutSheetPages(const FrameSource& frames, std::int32_t count, std::int32_t scale,
                                          std::int32_t maxSide, std::string& why);

// The JSON file of the pages, `imageNames` the pages' file names in order; frames named from
// `stem` as SheetJson names them.
std::string SheetPagesJson(const std::vector<SheetLayout>& pages, const std::vector<std::string>& imageNames,
                           const std::string& stem, std::int32_t scale, const AnimationTiming& timing);

}  // namespace pellmire
