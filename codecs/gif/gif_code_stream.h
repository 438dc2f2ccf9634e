// The GIF encoder's code stream (internal to the encoder): 9-bit codes packed least significant
// bit first into bytes, which leave as sub-blocks of 255 bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sprite/spr_records.h"

namespace pellmire::lzw {

inline constexpr std::int32_t kCodeBits = 9;

class Dictionary;

// 2 to the power n, n from 0 to 31 (entry 31 is the value with only bit 31 set).
// Throws std::out_of_range for any other n.
std::int32_t PowerOfTwo(std::int32_t n);

class CodeStream {
 public:
  CodeStream();

  // Empties the stream: an image starts.
  void Start();
  // Appends the low `bits` bits of `code`, least significant first; nothing for 0 bits or fewer.
  void PutCode(std::int32_t code, std::int32_t bits);
  // Packs the first codes of `codes` (9 bits each), eight at a time, while the stream is
  // byte-aligned. Returns how many it packed: all but the last n % 8.
  inline std::size_t PackEights(const std::uint16_t* codes, std::size_t n);
  // Bits in the stream not yet moved out.
  std::int64_t PendingBits() const { return static_cast<std::int64_t>(size_) * 8 + bits_; }

  // Appends the whole sub-blocks to `out` once there are a few, keeping the rest: they go out
  // while they are in cache.
  void MoveWholeBlocks(Bytes& out) {
    if (size_ >= 16 * 255) MoveBlocks(out, false);
  }
  // Appends the rest as sub-blocks, the last one partly filled (its unused bits 0), then the 0
  // terminator.
  void Finish(Bytes& out);

 private:
  void Reserve(std::size_t bytes);
  // Appends the stream's bytes to `out` as sub-blocks: the whole ones only, keeping the rest, or
  // (last) all of them.
  void MoveBlocks(Bytes& out, bool last);

  // Whole bytes in bytes_, then bits_ (< 8 between calls) pending in acc_.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::uint64_t acc_ = 0;
  std::uint32_t bits_ = 0;
};

std::size_t CodeStream::PackEights(const std::uint16_t* codes, std::size_t n) {
  static_assert(std::endian::native == std::endian::little, "eight codes are stored as 8 bytes, low byte first, and 1");
  const std::size_t packed = n / 8 * 8;
  if (bits_ != 0) {  // not byte-aligned: one code at a time
    for (std::size_t c = 0; c < packed; ++c) PutCode(codes[c], kCodeBits);
    return packed;
  }
  if (capacity_ - size_ < packed / 8 * 9) Reserve(size_ + packed / 8 * 9);
  std::uint8_t* out = bytes_.get() + size_;
  for (const std::uint16_t* c = codes; c != codes + packed; c += 8) {  // eight 9-bit codes are nine bytes
    const std::uint64_t low = std::uint64_t{c[0]} | std::uint64_t{c[1]} << 9 | std::uint64_t{c[2]} << 18 |
                              std::uint64_t{c[3]} << 27 | std::uint64_t{c[4]} << 36 | std::uint64_t{c[5]} << 45 |
                              std::uint64_t{c[6]} << 54 | std::uint64_t{c[7]} << 63;
    std::memcpy(out, &low, 8);
    out[8] = static_cast<std::uint8_t>(c[7] >> 1);
    out += 9;
  }
  size_ = static_cast<std::size_t>(out - bytes_.get());
  return packed;
}

// Empties the dictionary and writes the clear code.
void EmitClear(Dictionary& dictionary, CodeStream& stream);

}  // namespace pellmire::lzw
