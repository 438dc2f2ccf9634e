// GIF files read with giflib: every image a frame, its indexes and the colour table it uses (its
// own or the file's, its transparent index made transparent).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/decode_budget.h"
#include "pack/decoded_input.h"

namespace pellmire::pack {

// The images in file order, each a frame of its own size ("image K"). With `composite`, each
// also keeps where it lies on the screen, its disposal and its transparent index, and the input
// is marked to be drawn onto its screen (frame_packing.h). Empty, with `why`, when the file is
// damaged (a bad LZW stream, say), holds no image or more than an SPR file can, or its images
// would take more than the budget (each checked before it is allocated).
std::optional<DecodedInput> DecodeGif(std::span<const std::uint8_t> file, bool composite, DecodeBudget& budget,
                                      std::string& why);

}  // namespace pellmire::pack
