/*
 * Reads a palette from whichever form the file's bytes show: a recognised image or sprite is
 * decoded and its palette taken, and other bytes must have the exact size of a raw palette.
 */
#include "pack/palette_file.h"

#include "pack/decode_input.h"

namespace pellmire::pack {

std::optional<PackPalette> ReadPaletteFile(const std::string& path, DecodeBudget& budget, std::string& why) {
  Bytes bytes;
  why = ReadInputFile(path, budget.Limit(), bytes);
  if (!why.empty()) return std::nullopt;
  const InputKind kind = SniffInput(bytes);
  const bool rawSize = bytes.size() == kSprPaletteBytes || bytes.size() == 768;
  // Raw colours may start with the bytes "BM"; a BMP file says its own length after them.
  const auto length = [&] {
    std::uint32_t n = 0;
    // Low byte first in the file, so 00 03 00 00 at bytes 2 to 5 gives 768.
    for (int i = 5; i >= 2; --i) n = n << 8 | bytes[static_cast<std::size_t>(i)];
    return n;
  };
  // A "BM" file of 768 or 1024 bytes is a BMP only if its stated length agrees. length() runs only
  // at those sizes, so the bytes it reads exist.
  const bool bmp = kind == InputKind::Bmp && (!rawSize || length() == bytes.size());
  if (kind == InputKind::Png || kind == InputKind::Gif || kind == InputKind::Spr || bmp) {
    DecodeFailure failure;
    const auto input = DecodeBytes(bytes, path, {}, budget, failure);
    if (!input) {
      why = failure.why;
      return std::nullopt;
    }
    return PaletteOf(*input, path, why);
  }
  if (auto raw = RawPalette(bytes, path)) return raw;
  why =
      "it is not an SPR, PNG, GIF or BMP file, nor a raw palette of 256 colours (1024 bytes of red, green, blue and a "
      "fourth byte each, or 768 of red, green and blue)";
  return std::nullopt;
}

}  // namespace pellmire::pack
