// 8-bit BMP files: uncompressed, 256 colours or fewer, bottom-up or top-down, with any of the
// Windows info headers (40, 52, 56, 108 or 124 bytes) or the OS/2 core header (12).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// One frame and its colour table; empty, with `why`, for another kind of BMP (24-bit,
// compressed), a damaged file, or pixels that would take more than the budget.
std::optional<DecodedInput> DecodeBmp(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why);

}  // namespace pellmire::pack
