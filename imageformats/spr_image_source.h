// The plugin's plain C++ half: SPR file bytes to frames within a memory budget, and one frame to
// an image's rows. No Qt here, so the unit tests and the fuzz target use it as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire::imageformats {

// A client hands the plugin whatever file it meets, so sizes taken from the file are checked
// before anything is allocated. Qt 6's own allocation limit for an image is 256 MiB; the file and
// the decoded pixels of all its frames each get the same budget here. One frame's image is held
// to 16 Mi pixels: a frame's packed data (under 32 KiB) decodes to at most about 4 Mi pixels, so
// only a frame whose height claims rows it has no pixels for goes beyond that.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxDecodedBytes = 256ull << 20;
inline constexpr std::int64_t kMaxFramePixels = std::int64_t{1} << 24;

// The 4 signature bytes at offset 0: "SP" 1 2.
bool HasSprSignature(std::span<const std::uint8_t> head);

struct LoadedSprite {
  SprHeader header;  // Count frames, Palette in memory form (blue, green, red, 0)
  SprFrames frames;  // Count elements used: element k is frame k + 1
};

// Reads a whole SPR file image. Empty when it cannot be shown as frames (damaged, wrong
// signature, no frames, over budget), with the reason in `why`.
std::optional<LoadedSprite> LoadSprite(std::span<const std::uint8_t> file, std::string& why);

// The size an image of the frame has: its true width and height, or 1 x 1 for a frame of no
// pixels (width or height 0), which reads as one transparent pixel so an animation keeps going.
struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
ImageSize FrameImageSize(const SprFrame& frame);

// True when the frame's image fits kMaxFramePixels; otherwise false, with the reason in `why`.
bool FrameFitsBudget(const SprFrame& frame, std::string& why);

// Row y of the frame's image (0 is the top), FrameImageSize(frame).width palette indexes, into
// `row`. The frame's pixels are stored bottom row first, each row padded to a multiple of 4;
// pixels the data does not reach (a height claiming more rows than were stored) are index 0.
void FrameImageRow(const SprFrame& frame, std::int32_t y, std::uint8_t* row);

}  // namespace pellmire::imageformats
