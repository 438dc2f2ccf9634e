/*
 * Packs codes into bytes through a bit accumulator and a growing buffer, then cuts the buffer into
 * length-prefixed sub-blocks. Whole blocks can leave midway through an image, while leftover bytes
 * and bits wait for later codes. Finish leaves the stream empty, so Start matters most after an
 * image abandoned midway.
 */
#include "codecs/gif/gif_code_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "codecs/gif/lzw_dictionary.h"

namespace pellmire::lzw {

namespace {

constexpr std::array<std::int32_t, 32> kPowersOfTwo = [] {
  std::array<std::int32_t, 32> p{};
  // Shifted unsigned because 1 << 31 does not fit std::int32_t; the cast makes entry 31 negative.
  for (int n = 0; n < 32; ++n) p[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(std::uint32_t{1} << n);
  return p;
}();

}  // namespace

std::int32_t PowerOfTwo(std::int32_t n) {
  if (n < 0 || n > 31) throw std::out_of_range("PowerOfTwo: " + std::to_string(n) + " is outside 0 to 31");
  return kPowersOfTwo[static_cast<std::size_t>(n)];
}

CodeStream::CodeStream() { Reserve(4096); }

void CodeStream::Start() {
  size_ = 0;
  acc_ = 0;
  bits_ = 0;
}

void CodeStream::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  const std::size_t grown = std::max(bytes, capacity_ * 2);
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
  if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
  bytes_ = std::move(bigger);
  capacity_ = grown;
}

void CodeStream::PutCode(std::int32_t code, std::int32_t bits) {
  if (bits <= 0) return;
  Reserve(size_ + 16);
  const auto n = static_cast<std::uint32_t>(std::min(bits, 32));
  // Shifting a 32-bit value by 32 is undefined, so the full width has its own mask.
  const std::uint64_t low = static_cast<std::uint32_t>(code) & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
  // Codes 256 then 5, 9 bits each: byte 0 leaves a 1 pending, then 5 << 1 | 1 gives byte 11 with
  // two bits left.
  acc_ |= low << bits_;
  bits_ += n;
  while (bits_ >= 8) {
    bytes_[size_++] = static_cast<std::uint8_t>(acc_);
    acc_ >>= 8;
    bits_ -= 8;
  }
}

void CodeStream::MoveBlocks(Bytes& out, bool last) {
  // With 600 bytes, `last` makes blocks of 255, 255 and 90; otherwise two leave and 90 bytes stay.
  const std::size_t blocks = last ? (size_ + 254) / 255 : size_ / 255;
  const std::size_t moved = std::min(blocks * 255, size_);
  const std::size_t at = out.size();
  out.resize(at + moved + blocks);
  std::uint8_t* o = out.data() + at;
  for (std::size_t from = 0; from < moved; from += 255) {
    const std::size_t n = std::min<std::size_t>(255, moved - from);
    *o++ = static_cast<std::uint8_t>(n);
    std::memcpy(o, bytes_.get() + from, n);
    o += n;
  }
  size_ -= moved;
  // The kept bytes may overlap their new place, hence memmove.
  std::memmove(bytes_.get(), bytes_.get() + moved, size_);
}

void CodeStream::Finish(Bytes& out) {
  if (bits_ > 0) {  // the last byte's bits that no code reached stay 0
    Reserve(size_ + 8);
    bytes_[size_++] = static_cast<std::uint8_t>(acc_);
    acc_ = 0;
    bits_ = 0;
  }
  MoveBlocks(out, true);
  out.push_back(0);  // block terminator
}

void EmitClear(Dictionary& dictionary, CodeStream& stream) {
  dictionary.Reset();
  stream.PutCode(static_cast<std::int32_t>(kClearCode), kCodeBits);
}

}  // namespace pellmire::lzw
