// The compact GIF forms' LZW encoder: standard variable-width codes, as every GIF decoder reads
// them.
//
// The code stream, for a minimum code size m (2 to 8; pixels below 2^m):
//   - the clear code is 2^m, the end code 2^m + 1, strings take codes from 2^m + 2 on;
//   - codes start m + 1 bits wide and grow by one bit each time the next free code reaches the
//     next power of two, up to 12 bits, packed least significant bit first;
//   - the stream starts with a clear code; when the next free code would be 4095 the string is
//     written and a clear code follows, and the dictionary starts afresh;
//   - strings are matched greedily, longest first, across row ends;
//   - data goes out in sub-blocks of 255 bytes, the last one partly filled, then a 0 terminator.
// Matched greedily, that is the stream giflib's EGifPutLine writes for the same pixels and code
// size, byte for byte. Where the dictionary does not pay for wider codes (noise), a clear code
// comes earlier, as the codes are about to widen; the image is then also encoded giflib's way and
// the smaller stream kept, so no image is ever larger than giflib's. The compact forms' images are
// besides encoded with each string chosen one step ahead (a string one pixel shorter where the
// next one then reaches further), some 2 % smaller on sprites, and the smallest stream is kept.
//
// The dictionary is a hash table of (prefix code, pixel) keys with their codes, 256 KiB: sixteen
// times the slots a dictionary can fill, so that a lookup seldom probes past its first slot (on
// sprites that is a third faster than a table of 32 KiB, for all its cache misses); emptying it
// rewrites only the slots it filled. The greedy coder walks a run of one pixel value, the
// commonest thing in a sprite, by its own chain of codes without hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sprite/spr_records.h"

namespace pellmire {

// The smallest minimum code size that holds pixels up to `maxIndex`: 2 to 8 (GIF has no 1).
std::int32_t MinimumCodeSizeFor(std::uint8_t maxIndex);

// How the strings are chosen: greedily only, or also one step ahead, the smaller stream kept.
enum class LzwStrings { kGreedy, kSmallest };

class CompactLzwEncoder {
 public:
  CompactLzwEncoder();
  ~CompactLzwEncoder();
  CompactLzwEncoder(CompactLzwEncoder&&) noexcept;
  CompactLzwEncoder& operator=(CompactLzwEncoder&&) noexcept;

  // Appends the image data of `count` pixels (the image's rows top first, back to back), each
  // below 2^minCodeSize: the minimum code size byte, the sub-blocks and the 0 terminator.
  // std::invalid_argument for a code size outside 2 to 8 or a pixel it cannot hold.
  void Encode(const std::uint8_t* pixels, std::size_t count, std::int32_t minCodeSize, Bytes& out,
              LzwStrings strings = LzwStrings::kSmallest);

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace pellmire
