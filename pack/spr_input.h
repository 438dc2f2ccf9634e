// SPR files as inputs: every frame as the project's writers see it (its stored width, its rows
// top first; pixels its packed data does not hold are index 0), the 256 colours with index 0
// transparent, and the palette's bytes as the file holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// Frames "frame K"; empty, with the reader's reason, when the reader refuses the file (under the
// budget as --max-decoded sets it).
std::optional<DecodedInput> DecodeSpr(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why);

}  // namespace pellmire::pack
