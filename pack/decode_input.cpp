/*
 * Recognises the kind of an input from its bytes and hands them to the matching decoder.
 * DecodeFile reads a file and passes it to DecodeBytes, which decodes an image directly; for an
 * atlas it parses the JSON, reads the sheet that SheetPath works out, and has DecodeSheet decode
 * and cut it. A failure is an empty result, with the reason and the path it concerns left in
 * DecodeFailure.
 */
#include "pack/decode_input.h"

#include <algorithm>

#include "pack/atlas_input.h"
#include "pack/bmp_input.h"
#include "pack/gif_input.h"
#include "pack/png_input.h"
#include "pack/spr_input.h"

namespace pellmire::pack {

namespace {

std::optional<DecodedInput> DecodeImage(InputKind kind, std::span<const std::uint8_t> bytes,
                                        const DecodeOptions& options, DecodeBudget& budget, std::string& why) {
  switch (kind) {
    case InputKind::Png:
      return DecodePng(bytes, budget, why);
    case InputKind::Gif:
      return DecodeGif(bytes, options.composite, budget, why);
    case InputKind::Bmp:
      return DecodeBmp(bytes, budget, why);
    case InputKind::Spr:
      return DecodeSpr(bytes, budget, why);
    case InputKind::Atlas:
    case InputKind::Unknown:
      break;
  }
  why = "it is not a PNG, GIF, BMP or SPR file, nor a JSON atlas of a sprite sheet";
  return std::nullopt;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// The folder keeps its slash: "art/hero.json" naming "h.png" gives "art/h.png". Naming none,
// "art/hero.JSON" gives "art/hero.png", while "art/hero.txt" gives "art/hero.txt.png".
std::string SheetPath(const std::string& atlasPath, const std::string& image) {
  const std::size_t slash = atlasPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : atlasPath.substr(0, slash + 1);
  if (!image.empty()) return image.starts_with('/') ? image : folder + image;
  std::string end = atlasPath.size() >= 5 ? atlasPath.substr(atlasPath.size() - 5) : "";
  std::transform(end.begin(), end.end(), end.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return (end == ".json" ? atlasPath.substr(0, atlasPath.size() - 5) : atlasPath) + ".png";
}

std::optional<DecodedInput> DecodeSheet(const Atlas& atlas, std::span<const std::uint8_t> sheet, DecodeBudget& budget,
                                        std::string& why, bool& sheetAtFault) {
  // Blame starts on the sheet and moves to the atlas only once a single image has been decoded, so
  // each early return before that is already right.
  sheetAtFault = true;
  const InputKind kind = SniffInput(sheet);
  // Atlases are turned away here as well, so a sheet can never lead to another sheet.
  if (kind != InputKind::Png && kind != InputKind::Gif && kind != InputKind::Bmp) {
    why = "the sheet is not a PNG, GIF or BMP image";
    return std::nullopt;
  }
  auto image = DecodeImage(kind, sheet, {}, budget, why);
  if (!image) return std::nullopt;
  if (image->frames.size() != 1) {
    why = "a sheet is one image; this one holds " + std::to_string(image->frames.size());
    return std::nullopt;
  }
  sheetAtFault = false;
  return CutSheet(std::move(*image), atlas, why);
}

std::optional<DecodedInput> DecodeBytes(std::span<const std::uint8_t> bytes, const std::string& path,
                                        const DecodeOptions& options, DecodeBudget& budget, DecodeFailure& failure) {
  // The decoders receive only `why`, so the path is set before any of them can fail.
  failure = {path, {}};
  const InputKind kind = SniffInput(bytes);
  if (kind != InputKind::Atlas) return DecodeImage(kind, bytes, options, budget, failure.why);
  // The atlas first, so that a broken one is reported before its sheet is read.
  const auto atlas = ParseAtlas(AsText(bytes), failure.why);
  if (!atlas) return std::nullopt;
  const std::string sheetPath = SheetPath(path, atlas->image);
  Bytes sheet;
  if (const std::string unread = ReadInputFile(sheetPath, budget.Limit(), sheet); !unread.empty()) {
    failure = {sheetPath, "the sheet of " + path + " " + unread};
    return std::nullopt;
  }
  bool sheetAtFault = false;
  auto decoded = DecodeSheet(*atlas, sheet, budget, failure.why, sheetAtFault);
  // DecodeSheet reports no path, so it is switched here. A failure in CutSheet, such as a
  // rectangle outside the sheet, stays with the atlas's path.
  if (!decoded && sheetAtFault) failure.path = sheetPath;
  return decoded;
}

std::optional<DecodedInput> DecodeFile(const std::string& path, const DecodeOptions& options, DecodeBudget& budget,
                                       DecodeFailure& failure) {
  Bytes bytes;
  failure = {path, ReadInputFile(path, budget.Limit(), bytes)};
  if (!failure.why.empty()) return std::nullopt;
  return DecodeBytes(bytes, path, options, budget, failure);
}

}  // namespace pellmire::pack
