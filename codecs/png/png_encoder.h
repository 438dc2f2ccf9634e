// The PNG writer: an 8-bit indexed image with the sprite's 256 colours (index 0 transparent by a
// tRNS chunk, or kept visible), or an 8-bit RGBA image. Written with libpng.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire {

struct PngImage {
  enum class Kind { Indexed, Rgba };
  Kind kind = Kind::Indexed;
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bytes pixels;  // rows top first, back to back: width bytes a row (Indexed), width x 4 (Rgba: r, g, b, a)
  // Or, with `pixels` left empty, the rows in bands of `bandRows` rows (the last band may have
  // fewer), so that the parts of a large image can be made on several threads.
  std::vector<Bytes> bands;
  std::int32_t bandRows = 0;
  std::array<std::uint8_t, 768> palette{};  // Indexed: 256 x (red, green, blue)
  bool transparentIndex0 = true;            // Indexed: a tRNS chunk makes index 0 fully transparent

  // Row y's first byte, from `pixels` or from its band.
  const std::uint8_t* Row(std::int32_t y) const;
};

// How the image data is compressed: by libpng as one stream, or, for an indexed image larger than
// one piece (parallel_deflate.h), in pieces side by side on up to the threads given, the
// bytes the same for any thread count. Both at zlib's default level.
enum class PngDeflate { OneStream, Pieces };

// The whole file in memory; empty, with `why` in words, when the image cannot be a PNG (a side of
// 0 pixels, pixel data or bands that do not match the size) or libpng or zlib refuses it.
std::optional<Bytes> EncodePng(const PngImage& image, std::string& why, PngDeflate deflate = PngDeflate::OneStream,
                               std::int32_t threads = 1);

}  // namespace pellmire
