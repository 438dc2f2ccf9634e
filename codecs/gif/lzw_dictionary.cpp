/*
 * Looks up and enters LZW strings in a hash table with linear probing, where each used word packs
 * prefix and pixel from bit 9 up and the string's code in the low 9 bits. ExtendSpilled takes one
 * pixel and hands back the next prefix and output position; FindSpilled walks the same probe path
 * but only reads, returning 0 for an absent string.
 */
#include "codecs/gif/lzw_dictionary.h"

#include <cstring>

namespace pellmire::lzw {

Dictionary::Dictionary()
    : slots_(std::make_unique<std::uint16_t[]>(kSlots)),
      generation_(1u << kGenerationShift),
      spill_(std::make_unique<std::uint32_t[]>(kSpillSlots)),
      runCodes_(std::make_unique<std::uint16_t[]>(256 * 256)) {
  runChain_.fill(1);
  for (std::uint32_t p = 0; p < 256; ++p) runCodes_[p * 256 + 1] = static_cast<std::uint16_t>(p);
}

void Dictionary::ClearSlots() { std::memset(slots_.get(), 0, kSlots * sizeof(std::uint16_t)); }

std::uint32_t Dictionary::FindSpilled(std::uint32_t prefix, std::uint32_t pixel) const {
  const std::uint32_t index = prefix << 8 | pixel;
  const std::uint32_t key = kSpillUsed | index << 9;
  for (std::uint32_t i = SpillSlotOf(index);; i = (i + 1) & (kSpillSlots - 1)) {
    const std::uint32_t k = spill_[i];
    if (k == 0) return 0;
    // A difference below 512 lies wholly in the code bits, so prefix and pixel match.
    if ((k ^ key) < 512) return k & 511;
  }
}

Step Dictionary::ExtendSpilled(std::uint32_t prefix, std::uint32_t pixel, std::uint16_t* out) {
  const std::uint32_t index = prefix << 8 | pixel;
  const std::uint32_t key = kSpillUsed | index << 9;
  std::uint32_t i = SpillSlotOf(index);
  std::uint32_t k = spill_[i];
  while (k != 0 && (k ^ key) >= 512) {
    i = (i + 1) & (kSpillSlots - 1);
    k = spill_[i];
  }
  if (k != 0) return {k & 511, out};  // hit: the string goes on
  *out++ = static_cast<std::uint16_t>(prefix);
  // The prefix code is already written; when full, ClearFull replaces storing the entry, and the
  // pixel starts the next string either way.
  if (Full()) return {pixel, ClearFull(out)};
  spill_[i] = key | next_++;
  spilled_[spillCount_++] = static_cast<std::uint16_t>(i);
  ++sideEntries_;
  return {pixel, out};
}

}  // namespace pellmire::lzw
