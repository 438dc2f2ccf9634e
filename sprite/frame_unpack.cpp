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
  return UnpackFrame(packed, width, DecodedLength(packed));
}

Bytes UnpackFrame(std::span<const std::uint8_t> packed, std::int32_t width, std::int64_t decoded) {
  if (width <= 0 || decoded == 0) return {};

  const std::int64_t w = width;
  const std::int64_t pad = RowPadding(w);
  const std::int64_t stride = w + pad;
  const std::int64_t rows = (decoded + w - 1) / w;
  // The last row may be short; it is not filled up to the width, only followed by its padding.
  const std::int64_t lastRow = decoded - (rows - 1) * w;
  Bytes out(static_cast<std::size_t>(decoded + rows * pad), 0);  // runs and padding need no writes

  // The rows are stored last first: decoded row r (top first) starts after the last row and the
  // full rows below r.
  const auto rowOffset = [&](std::int64_t r) { return r == rows - 1 ? 0 : lastRow + pad + (rows - 2 - r) * stride; };
  std::int64_t row = 0;
  std::int64_t col = 0;
  std::int64_t rowStart = rowOffset(0);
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
        rowStart = rowOffset(++row);
      }
    }
    if (zero + 1 >= n) break;
    col += p[zero + 1];  // a run of zero pixels: the output is already zero
    if (col >= w) {
      row += col / w;
      col %= w;
      rowStart = rowOffset(row);
    }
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
