// The GIF encoder's LZW dictionary (internal to the encoder): the strings of one row, as pairs
// (prefix code, pixel) mapped to their codes 258-510.
//
// It is a direct-mapped table of 16-bit slots that stays in L1 cache and is emptied in constant
// time, a small probed spill table for the pairs whose slot another pair holds, and, for the
// strings of one repeated pixel, the run chains:
//
//   - The slot of (prefix, pixel) is chosen by the prefix's low 8 bits and the pixel's low 6 bits;
//     the slot holds the rest of the pair with the code:
//       bits 11-15  table generation (1-31): a slot of an older generation is smaller, so it is free;
//       bits 8-10   bit 8 of the prefix, then the pixel's high 2 bits;
//       bits 0-7    the code less 256 (string codes are 258-510).
//     Every 31 generations the table is really cleared. A slot never empties within a generation,
//     so a free slot also means "not in the spill table".
//   - While the string is one pixel, the pair of pixels (previous, current) read as one 16-bit
//     word gives the slot by one mask, which is all that noise needs: there nearly every lookup
//     misses. A direct slot rather than a probed hash matters there too: the next lookups hardly
//     ever read a slot that a store still in flight writes, which would stall the loads behind it.
//   - Strings of one pixel value p repeated always form the chain p p, p p p, ... up to some
//     length m, so they are kept apart from the slots and a run of p is walked by its length.
//
// The row loop reads and writes the slots itself (SlotOfPair, TagOfPair, ...); the rare steps
// (spilled pairs, runs, a full dictionary) are the methods here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pellmire::lzw {

inline constexpr std::uint32_t kClearCode = 256;
inline constexpr std::uint32_t kEndCode = 257;
inline constexpr std::uint32_t kFirstStringCode = 258;
inline constexpr std::uint32_t kCodeLimit = 511;  // 253 strings: codes 258-510

// Where the row goes on after a step: the code of the string now being grown (a pixel when the
// step ended a string), and the end of the codes written.
struct Step {
  std::uint32_t prefix;
  std::uint16_t* out;
};

class Dictionary {
 public:
  static constexpr int kSlotBits = 14;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;

  Dictionary();

  // --- The slots, for the row loop's common steps ---------------------------------------------

  // The slot of (prefix, pixel), and the tag that slot holds for this pair: generation | rest.
  // A slot holds the pair when (held ^ tag) < 256, its code then being (held ^ tag) + 256; it is
  // free when held < Generation().
  std::uint16_t* SlotOf(std::uint32_t prefix, std::uint32_t pixel) const {
    return slots_.get() + ((prefix & 255) | (pixel & 63) << 8);
  }
  std::uint32_t TagOf(std::uint32_t prefix, std::uint32_t pixel) const {
    return generation_ | ((prefix >> 8) | (pixel >> 6) << 1) << 8;
  }
  // The same for a one-pixel prefix, from the word previous | current << 8.
  std::uint16_t* SlotOfPair(std::uint32_t pair) const { return slots_.get() + (pair & (kSlots - 1)); }
  std::uint32_t TagOfPair(std::uint32_t pair) const { return generation_ | PairRest(pair); }
  std::uint32_t Generation() const { return generation_; }

  // The code the next entry takes: 258 in an empty dictionary, 511 in a full one.
  std::uint32_t Next() const { return next_; }
  bool Full() const { return next_ >= kCodeLimit; }
  // Enters the pair of the free `slot` (its tag `tag`) with the next code. The dictionary must not
  // be full.
  void EnterInSlot(std::uint16_t* slot, std::uint32_t tag) { *slot = static_cast<std::uint16_t>(tag + next_++ - 256); }
  // Enters the one-pixel pairs (pixels[k], pixels[k + 1]), k from 0 to count - 1, with the next
  // codes while their slots are free; stops at the first whose slot is not. Returns how many it
  // entered. The dictionary must have room for `count` entries.
  std::uint32_t EnterFreePairs(const std::uint8_t* pixels, std::uint32_t count) {
    std::uint16_t* const slots = slots_.get();
    const std::uint32_t entry = generation_ + next_ - 256;
    std::uint32_t k = 0;
    for (; k < count; ++k) {
      std::uint16_t pair;
      std::memcpy(&pair, pixels + k, 2);
      std::uint16_t* const slot = slots + (pair & (kSlots - 1));
      if (*slot >= generation_) break;
      *slot = static_cast<std::uint16_t>(PairRest(pair) + entry + k);
    }
    next_ += k;
    return k;
  }

  // --- The rare steps ---------------------------------------------------------------------------

  // Empties the dictionary: the next code is 258 again.
  inline void Reset();
  // Enters the one-pixel string that column 1 of a row starts with as 258 (see gif_encoder.h).
  void EnterFirstString() {
    next_ = kFirstStringCode + 1;
    sideEntries_ = 1;
  }

  // The code of (prefix, pixel), a pair whose slot another pair holds: 0 when it is missing.
  std::uint32_t FindSpilled(std::uint32_t prefix, std::uint32_t pixel) const;
  // The lookup of (prefix, pixel) whose slot is not free and does not hold it: a hit in the spill
  // table grows the string; a miss writes prefix, then enters the pair (or clears a full
  // dictionary) and starts the next string with the pixel.
  Step ExtendSpilled(std::uint32_t prefix, std::uint32_t pixel, std::uint16_t* out);
  // The miss that finds the dictionary full: writes the clear code and empties the dictionary.
  std::uint16_t* ClearFull(std::uint16_t* out) {
    Reset();
    *out++ = kClearCode;
    return out;
  }

  // The longest chain of pixel p repeated held now: 1 (only p itself) up to 254.
  std::uint32_t RunChain(std::uint32_t p) const { return runChain_[p]; }
  // The code of p repeated j times, j from 1 (p itself) to RunChain(p).
  std::uint32_t RunCode(std::uint32_t p, std::uint32_t j) const { return runCodes_[p * 256 + j]; }
  // The string is the single pixel p and `ahead` more pixels p follow. Grows the string along the
  // chain, writes its code at the miss after it and enters the chain's
  // next length (or clears a full dictionary), until the run is used up. Returns the code of the
  // string the run ends in.
  inline Step WalkRun(std::uint32_t p, std::uint32_t ahead, std::uint16_t* out);

 private:
  // Spill entries: 1 << 31 | index << 9 | code, index = prefix << 8 | pixel; 0 is empty.
  static constexpr std::uint32_t kSpillBits = 10;
  static constexpr std::uint32_t kSpillSlots = 1u << kSpillBits;

  static constexpr std::uint32_t kSpillUsed = 1u << 31;
  static constexpr std::uint32_t kGenerationShift = 11;
  static constexpr std::uint32_t kLastGeneration = 31u << kGenerationShift;

  // Bits 8-10 of the slot of a one-pixel pair: bit 8 of the prefix is 0, then the pixel's high 2 bits.
  static std::uint32_t PairRest(std::uint32_t pair) { return (pair >> 5) & 0x600; }
  static std::uint32_t SpillSlotOf(std::uint32_t index) { return (index * 0x9E3779B1u) >> (32 - kSpillBits); }
  void ClearSlots();

  std::unique_ptr<std::uint16_t[]> slots_;
  std::uint32_t generation_;  // the table generation, shifted left by 11
  std::uint32_t next_ = kFirstStringCode;

  std::unique_ptr<std::uint32_t[]> spill_;
  std::array<std::uint16_t, 256> spilled_{};  // the spill slots in use, spillCount_ of them
  std::uint32_t spillCount_ = 0;
  // Entries of this generation kept elsewhere than in slots, so that slotsWritten_ knows whether
  // the slots need a real clearing when the generations run out: rows of runs alone never write a
  // slot and need not pay for it.
  std::uint32_t sideEntries_ = 0;
  bool slotsWritten_ = false;

  // Run chains: the chain of p is p repeated 1 to runChain_[p] times (at most 254), emptied by
  // setting every length to 1 (256 bytes); the code of p repeated j times is
  // runCodes_[p * 256 + j], entry j = 1 being p itself.
  std::array<std::uint8_t, 256> runChain_;
  std::unique_ptr<std::uint16_t[]> runCodes_;
};

void Dictionary::Reset() {
  slotsWritten_ |= next_ - kFirstStringCode > sideEntries_;
  next_ = kFirstStringCode;
  sideEntries_ = 0;
  generation_ += 1u << kGenerationShift;
  if (generation_ > kLastGeneration) [[unlikely]] {
    if (slotsWritten_) ClearSlots();
    slotsWritten_ = false;
    generation_ = 1u << kGenerationShift;
  }
  runChain_.fill(1);
  for (std::uint32_t i = 0; i < spillCount_; ++i) spill_[spilled_[i]] = 0;
  spillCount_ = 0;
}

Step Dictionary::WalkRun(std::uint32_t p, std::uint32_t ahead, std::uint16_t* out) {
  std::uint16_t* const codes = runCodes_.get() + p * 256;
  std::uint32_t m = RunChain(p);
  std::uint32_t code = RunCode(p, m);  // of the string: p repeated m times
  if (ahead < 3 * m + 3 && next_ + 2 <= kCodeLimit) {
    // A short run: none, one or two strings written (the run's length decides, and is hard to
    // guess), so both steps are taken without branches. A step that does not happen writes its
    // code past the codes kept and past the chain, and changes no counter.
    const std::uint32_t first = ahead >= m;
    *out = static_cast<std::uint16_t>(code);
    out += first;
    codes[m + 1] = static_cast<std::uint16_t>(next_);
    ahead -= m & (0u - first);
    m += first;
    const std::uint32_t second = ahead >= m;  // never without the first
    *out = static_cast<std::uint16_t>(next_);
    out += second;
    codes[m + 1] = static_cast<std::uint16_t>(next_ + first);
    ahead -= m & (0u - second);
    m += second;
    next_ += first + second;
    sideEntries_ += first + second;
    runChain_[p] = static_cast<std::uint8_t>(m);
    return {codes[1 + ahead], out};
  }
  while (ahead >= m) {
    // The entries up to a full dictionary, the code kept in a register (ClearFull may call out).
    std::uint32_t next = next_;
    for (; ahead >= m && next < kCodeLimit; ++m) {
      *out++ = static_cast<std::uint16_t>(code);
      ahead -= m;  // m - 1 pixels went into the string written, one starts the next string
      codes[m + 1] = static_cast<std::uint16_t>(next);
      code = next++;
    }
    sideEntries_ += next - next_;
    next_ = next;
    if (ahead >= m) {  // the miss that finds the dictionary full
      *out++ = static_cast<std::uint16_t>(code);
      ahead -= m;
      out = ClearFull(out);
      m = 1;
      code = p;
    }
  }
  runChain_[p] = static_cast<std::uint8_t>(m);
  return {codes[1 + ahead], out};
}

}  // namespace pellmire::lzw
