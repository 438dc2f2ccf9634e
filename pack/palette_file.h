// --palette FILE: the palette of an SPR file, of an indexed PNG, GIF or BMP, or a raw palette.
#pragma once

#include <optional>
#include <string>

#include "pack/decode_budget.h"
#include "pack/pack_palette.h"

namespace pellmire::pack {

// An SPR's palette bytes as they are; an image's colour table (pack_palette.h); a raw file of
// 1024 bytes (256 x red, green, blue, fourth byte) or 768 (256 x red, green, blue). Empty, with
// `why`, for anything else.
std::optional<PackPalette> ReadPaletteFile(const std::string& path, DecodeBudget& budget, std::string& why);

}  // namespace pellmire::pack
