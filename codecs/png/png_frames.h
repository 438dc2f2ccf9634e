// The PNG forms' images: one frame, or every frame on one sheet with a JSON index beside it.
//
// A frame is its true width wide (no padding columns), rows top first, enlarged `scale` times by
// repeating each pixel. A sheet is a grid of equal cells, each as large as the largest frame (so
// any frame fits), laid out left to right and top to bottom with no gap between cells; a frame
// sits at its cell's top-left corner and the rest of the cell is index 0. The grid has as many
// columns as makes the sheet closest to square.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/animation_timing.h"
#include "codecs/png/png_encoder.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

inline constexpr std::int32_t kMaxPngScale = 16;

// How the PNG forms draw: index 0 transparent or kept visible, and enlarged N times.
struct PngOptions {
  bool opaque = false;
  std::int32_t scale = 1;  // 1 to 16
};

// Empty, with `why`, when the sprite has no palette or the frame has no pixels to show.
std::optional<PngImage> FramePngImage(const SprHeader& header, const SprFrame& frame, const PngOptions& options,
                                      std::string& why);

struct SheetCell {
  std::int32_t number = 0;  // the frame's number, from 1
  std::int32_t x = 0;       // its top-left corner in the sheet
  std::int32_t y = 0;
  std::int32_t width = 0;   // its size in the sheet (scaled)
  std::int32_t height = 0;
};

struct SheetLayout {
  std::int32_t cellWidth = 0;
  std::int32_t cellHeight = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::vector<SheetCell> cells;
  std::int64_t Width() const { return std::int64_t{cellWidth} * columns; }
  std::int64_t Height() const { return std::int64_t{cellHeight} * rows; }
};

// The cells of frames 1 to `count`.
SheetLayout LayOutSheet(const FrameSource& frames, std::int32_t count, std::int32_t scale);

// The sheet's image, its rows in bands of one row of cells each, made on up to `threads` threads.
std::optional<PngImage> SheetPngImage(const SprHeader& header, const FrameSource& frames, const SheetLayout& layout,
                                      const PngOptions& options, std::string& why, std::int32_t threads = 1);

// The digits of the PNG forms' frame numbers: as many as the count has, at least two, so that
// names sort in frame order in ls and shell globs (-01 ... -99; -0001 ... -2000).
std::int32_t FrameNumberDigits(std::int32_t count);

// The JSON index in the array form sprite packers write and game engines read:
// {"frames": [{"filename", "number", "index", "frame": {x, y, w, h}, "rotated", "trimmed",
// "spriteSourceSize", "sourceSize", "duration"}, ...], "meta": {"app", "image", "format", "size",
// "scale"}}. Frames are named `stem`-01, `stem`-02, ... like the numbered PNG files (digits as
// FrameNumberDigits gives for the frame count); "index" counts from 0 and "duration" is how long
// the frame shows in the animations, in milliseconds.
std::string SheetJson(const SheetLayout& layout, const std::string& imageName, const std::string& stem,
                      std::int32_t scale, const AnimationTiming& timing = {});

// One cell's entry of the "frames" array, as above; `digits` for its name's number.
std::string SheetFrameJson(const SheetCell& cell, const std::string& stem, std::int32_t digits,
                           const AnimationTiming& timing);

}  // namespace pellmire
