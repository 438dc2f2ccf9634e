// Palette BMP files: 8-bit (and the 4- and 1-bit ones ImageMagick writes for frames of few
// colours), uncompressed (bottom-up or top-down) or run-length encoded (BI_RLE8, BI_RLE4), with
// any of the Windows info headers (40, 52, 56, 108 or 124 bytes) or the OS/2 core header (12).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// One frame of indexes and its colour table; empty, with `why`, for a BMP of colours (16, 24 or
// 32 bits a pixel), a damaged file, or pixels that would take more than the budget.
std::optional<DecodedInput> DecodeBmp(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why);

}  // namespace pellmire::pack
