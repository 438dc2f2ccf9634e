// PNG files read with libpng: an indexed PNG as its indexes and colour table (tRNS alphas with
// it), any other (grey, RGB, with or without alpha, 16-bit) as RGBA colours.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// One frame; empty, with `why`, when the file is damaged or its pixels would take more than the
// budget (checked from its header, before anything is allocated).
std::optional<DecodedInput> DecodePng(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why);

}  // namespace pellmire::pack
