/*
 * Parses a sprite from a byte span: the palette from the last 1024 bytes, then the header, then
 * the frame records, which a Cursor walks while Decode unpacks and BottomUp flips and pads the
 * pixels. A negative or overlong size discards everything read so far. Both a full read and a
 * wrong signature leave one default frame at the end of Frames.
 */
#include "fuzz/reference_reader.h"

#include <algorithm>
#include <cstddef>

namespace pellmire::fuzz {

namespace {

struct Cursor {
  std::span<const std::uint8_t> file;
  std::size_t pos = 0;

  // Int16 does no check of its own, so callers ask here first. Comparing with the bytes left
  // avoids a sum that could overflow.
  bool Has(std::size_t n) const { return n <= file.size() - pos; }
  std::int32_t Int16() {
    // Low byte first, then reinterpreted as signed: FE FF becomes 0xFFFE, which is -2.
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(file[pos] | (file[pos + 1] << 8)));
    pos += 2;
    return v;
  }
};

// A zero byte is followed by a run length: 5, 0, 3, 7 gives 5, 0, 0, 0, 7. A zero with nothing
// after it adds no pixels.
Bytes Decode(std::span<const std::uint8_t> packed) {
  Bytes decoded;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (packed[i] != 0) {
      decoded.push_back(packed[i]);
    } else if (i + 1 < packed.size()) {
      decoded.insert(decoded.end(), packed[++i], 0);
    }
  }
  return decoded;
}

// Rows top first in `decoded`, bottom first in the result, each followed by the padding of a
// whole row; a short last row keeps its length.
Bytes BottomUp(const Bytes& decoded, std::int32_t width) {
  if (width <= 0 || decoded.empty()) return {};
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t stride = (w + 3) / 4 * 4;
  // Rounded up to count a short last row: 7 pixels at width 5 make 2 rows with stride 8. The
  // result is the 2 last pixels and 3 padding bytes, then the 5 first and 3 more, 13 bytes in all.
  const std::size_t rows = (decoded.size() + w - 1) / w;
  Bytes out;
  for (std::size_t r = rows; r-- > 0;) {
    const std::size_t begin = r * w;
    const std::size_t end = std::min(decoded.size(), begin + w);
    out.insert(out.end(), decoded.begin() + static_cast<std::ptrdiff_t>(begin),
               decoded.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), stride - w, 0);
  }
  return out;
}

}  // namespace

ReferenceSprite ReferenceRead(std::span<const std::uint8_t> file) {
  ReferenceSprite result;
  const auto damaged = [&] {
    result = {};
    result.Outcome = OpenOutcome::Damaged;
    return result;
  };
  if (file.size() < 1024) return damaged();

  Bytes palette;
  for (std::size_t e = file.size() - 1024; e < file.size(); e += 4) {
    palette.insert(palette.end(), {file[e + 2], file[e + 1], file[e], 0});
  }
  if (!(file[0] == 0x53 && file[1] == 0x50 && file[2] == 0x01 && file[3] == 0x02)) {
    result.WrongSignature = true;
    result.Outcome = OpenOutcome::WrongSignature;
    result.Frames.emplace_back();
    return result;
  }

  // Starts past the signature; the 1024-byte minimum above covers the next two unchecked reads.
  Cursor in{file, 4};
  const std::int32_t count = in.Int16();
  in.Int16();
  if (count < 0) return damaged();
  result.Header = {count, palette};
  for (std::int32_t k = 1; k <= count; ++k) {
    if (!in.Has(6)) return damaged();
    const std::int32_t width = in.Int16();
    const std::int32_t height = in.Int16();
    const std::int32_t size = in.Int16();
    if (width < 0 || height < 0 || size < 0) return damaged();
    if (!in.Has(static_cast<std::size_t>(size))) return damaged();
    const Bytes decoded = Decode(file.subspan(in.pos, static_cast<std::size_t>(size)));
    in.pos += static_cast<std::size_t>(size);
    // Tests the decoded pixels, not the packed size: a zero-width frame packed as 0, 0 decodes to
    // nothing and is accepted.
    if ((width == 0 || height == 0) && !decoded.empty()) return damaged();
    result.Frames.push_back({width, height, size, k, BottomUp(decoded, width)});
  }
  result.Frames.emplace_back();
  return result;
}

}  // namespace pellmire::fuzz
