// Sprite sheets with a JSON atlas: the project's own sheet-png files and the two forms sprite
// packers write, the "JSON array" ({"frames": [{"filename": ..., "frame": {x, y, w, h}, ...}]})
// and the "JSON hash" ({"frames": {"name": {"frame": ...}, ...}}), read by nlohmann's JSON
// parser. One frame per entry, in the order the file lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// The most an atlas's text may be, and how deep its values may nest.
inline constexpr std::size_t kMaxAtlasBytes = std::size_t{64} << 20;
inline constexpr int kMaxAtlasDepth = 64;

struct AtlasEntry {
  std::string name;                                  // a "filename", or the key of a hash entry
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // "frame": the rectangle in the sheet
  // "trimmed": the rectangle is the part of a frame of sourceWidth x sourceHeight ("sourceSize")
  // at offsetX, offsetY ("spriteSourceSize"); the rest of the frame is transparent.
  bool trimmed = false;
  std::int32_t sourceWidth = 0, sourceHeight = 0, offsetX = 0, offsetY = 0;
};

struct Atlas {
  std::vector<AtlasEntry> entries;
  std::string image;  // "meta"."image": the sheet, beside the atlas; empty when it names none
};

// The atlas; empty, with `why`, when the text is not JSON, nests too deep, is not an atlas, or
// an entry is not a rectangle of whole numbers of pixels (negative sizes, a frame rotated in
// the sheet, a trimmed frame larger than its source).
std::optional<Atlas> ParseAtlas(std::string_view text, std::string& why);

// The frames the atlas cuts from the sheet (its one frame, indexed or RGBA), each named "frame K
// (\"name\")", with the sheet's colour table, and its pixels a part of the sheet (FramePixels):
// a trimmed frame is put back at its place in a frame of its source's size, the rest index 0 or
// transparent. Empty, with `why`, when a rectangle lies outside the sheet.
std::optional<DecodedInput> CutSheet(DecodedInput sheet, const Atlas& atlas, std::string& why);

}  // namespace pellmire::pack
