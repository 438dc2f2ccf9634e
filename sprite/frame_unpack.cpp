#include "sprite/frame_unpack.h"

#include <algorithm>
#include <cstring>

namespace pellmire {

namespace {

// Position of the next 0 byte at or after `from`, or `n` when there is none.
std::size_t NextZero(const std::uint8_t* p, std::size_t from, std::size_t n) {
  const void* z = std::memchr(p + from, 0, n - from);
  return z == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p);
}

}  // namespace

std::int64_t DecodedLength(std::span<const std::uint8_t> packed) {
  const std::uint8_t* p = packed.data();
  const std::size_t n = packed.size();
  std::int64_t length = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t zero = NextZero(p, i, n);
    length += static_cast<std::int64_t>(zero - i);
    if (zero + 1 >= n) break;  // no zero left, or a lone 0 at the very end: no pixels
    length += p[zero + 1];
    i = zero + 2;
  }
  return length;
}

Bytes UnpackFrame(std::span<const std::uint8_t> packed, std::int32_t width) {
  if (width <= 0) return {};
  const std::int64_t decoded = DecodedLength(packed);
  if (decoded == 0) return {};

  const std::int64_t w = width;
  const std::int64_t stride = RowStride(w);
  const std::int64_t rows = (decoded + w - 1) / w;
  Bytes out(static_cast<std::size_t>(rows * stride), 0);  // zero runs and padding need no writes

  // Decoded row r (top first) lands at offset (rows - 1 - r) * stride: the result is bottom-up.
  std::int64_t rowStart = (rows - 1) * stride;
  std::int64_t col = 0;
  const std::uint8_t* p = packed.data();
  const std::size_t n = packed.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t zero = NextZero(p, i, n);
    while (i < zero) {  // literal pixels, split at row ends
      const std::size_t take = std::min(zero - i, static_cast<std::size_t>(w - col));
      std::memcpy(out.data() + rowStart + col, p + i, take);
      i += take;
      col += static_cast<std::int64_t>(take);
      if (col == w) {
        col = 0;
        rowStart -= stride;
      }
    }
    if (zero + 1 >= n) break;
    col += p[zero + 1];  // a run of zero pixels: the output is already zero
    rowStart -= (col / w) * stride;
    col %= w;
    i = zero + 2;
  }
  return out;
}

Bytes ConvertPalette(std::span<const std::uint8_t> palette) {
  Bytes out(palette.size(), 0);
  for (std::size_t g = 0; g < palette.size(); g += 4) {
    const auto byteAt = [&](std::size_t k) -> std::uint8_t { return k < palette.size() ? palette[k] : 0; };
    const std::uint8_t entry[4] = {byteAt(g + 2), byteAt(g + 1), byteAt(g), 0};
    std::copy_n(entry, std::min<std::size_t>(4, palette.size() - g), out.begin() + static_cast<std::ptrdiff_t>(g));
  }
  return out;
}

}  // namespace pellmire
