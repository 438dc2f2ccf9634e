// Any input file decoded by its kind: PNG, GIF, BMP, SPR, or a JSON atlas with its sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pack/atlas_input.h"
#include "pack/decode_budget.h"
#include "pack/decoded_input.h"
#include "pack/input_file.h"

namespace pellmire::pack {

struct DecodeOptions {
  bool composite = false;  // GIF: frames drawn on the screen (frame_packing.h)
};

// Why an input could not be had, and the file it is about (an atlas's sheet, say).
struct DecodeFailure {
  std::string path;
  std::string why;
};

// Decodes the file's bytes; an atlas's sheet is read from the path its "meta"."image" names,
// relative to the atlas's folder, or from the atlas's path with .png for .json.
std::optional<DecodedInput> DecodeBytes(std::span<const std::uint8_t> bytes, const std::string& path,
                                        const DecodeOptions& options, DecodeBudget& budget, DecodeFailure& failure);

// Reads the file at `path` and decodes it.
std::optional<DecodedInput> DecodeFile(const std::string& path, const DecodeOptions& options, DecodeBudget& budget,
                                       DecodeFailure& failure);

// An atlas's frames cut from its sheet's bytes (a PNG, GIF or BMP of one image). `sheetAtFault`
// says whether a failure is the sheet's (it cannot be decoded) rather than the atlas's.
std::optional<DecodedInput> DecodeSheet(const Atlas& atlas, std::span<const std::uint8_t> sheet, DecodeBudget& budget,
                                        std::string& why, bool& sheetAtFault);

// The sheet an atlas names: `image` beside the atlas (an absolute path as it is), or, when it
// names none, the atlas's path with its .json ending (any case) replaced by .png.
std::string SheetPath(const std::string& atlasPath, const std::string& image);

}  // namespace pellmire::pack
