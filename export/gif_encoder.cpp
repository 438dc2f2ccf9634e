#include "export/gif_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace pellmire {

namespace {

static_assert(std::endian::native == std::endian::little, "packed codes are stored 8 bytes at a time, low byte first");

constexpr std::uint32_t kClearCode = 256;
constexpr std::uint32_t kEndCode = 257;
constexpr std::uint32_t kFirstStringCode = 258;
constexpr std::uint32_t kCodeLimit = 511;  // 253 strings: codes 258-510
constexpr std::int32_t kWrapAbove = 511;   // the image count past this ...
constexpr std::int32_t kWrapTo = 258;      // ... starts again here
constexpr std::int32_t kCodeBits = 9;

// The dictionary is a table of 16-bit slots that stays in L1 cache. The slot of (prefix, pixel)
// is chosen by the prefix's low 8 bits and the pixel's low 6 bits; the slot holds the rest of the
// key with the code:
//   bits 11-15  table generation (1-31): a slot of an older generation is smaller, so it is free;
//   bits 8-10   bit 8 of the prefix, then the pixel's high 2 bits;
//   bits 0-7    the code less 256 (string codes are 258-510).
// Every 31 generations the table is really cleared, which costs narrow images the most.
// While the string is one pixel, the pair of pixels (previous, current) read as one 16-bit word
// gives the slot by one mask, which is all that noise needs: there nearly every lookup misses.
// A direct slot rather than a probed hash matters there too: the next lookups hardly ever read a
// slot that a store still in flight writes, which would stall the loads behind it. Keys whose slot
// another key already holds go to a small probed spill table; a slot never empties within a
// generation, so a free slot also means "not in the spill table".
constexpr std::uint32_t kSlotMask = (1u << GifEncoderState::kSlotBits) - 1;
constexpr std::uint32_t kTableGenerationShift = 11;
constexpr std::uint32_t kLastTableGeneration = 31u << kTableGenerationShift;

inline std::uint32_t SlotOf(std::uint32_t prefix, std::uint32_t pixel) { return (prefix & 255) | (pixel & 63) << 8; }
inline std::uint32_t RestOf(std::uint32_t prefix, std::uint32_t pixel) { return ((prefix >> 8) | (pixel >> 6) << 1) << 8; }
// The same for a one-pixel prefix, from the word previous | current << 8.
inline std::uint32_t PairSlotOf(std::uint32_t pair) { return pair & kSlotMask; }
inline std::uint32_t PairRestOf(std::uint32_t pair) { return (pair >> 5) & 0x600; }

// Spill entries: 1 << 31 | index << 9 | code; 0 is empty.
constexpr std::uint32_t kSpillBits = 10;
constexpr std::uint32_t kSpillSlots = 1u << kSpillBits;
constexpr std::uint32_t kSpillUsed = 1u << 31;

// Run states hold generation << 9 | the length of the run chain; "state - generation < 512" holds
// only for the current generation, so emptying them is one addition.
constexpr std::uint32_t kRunGenerationShift = 9;

constexpr std::array<std::int32_t, 32> kPowersOfTwo = [] {
  std::array<std::int32_t, 32> p{};
  for (int n = 0; n < 32; ++n) p[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(std::uint32_t{1} << n);
  return p;
}();

// Most codes one row can add: a clear code, one code per pixel at most, a clear per 253 entries.
std::size_t RowCodeBound(std::int32_t width) {
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  return w + w / (kCodeLimit - kFirstStringCode) + 4;
}

inline std::uint32_t SpillSlotOf(std::uint32_t index) { return (index * 0x9E3779B1u) >> (32 - kSpillBits); }

void ClearSlots(std::uint16_t* slots) { std::memset(slots, 0, GifEncoderState::kSlots * sizeof(std::uint16_t)); }

struct Dictionary {
  std::uint16_t* slots;
  std::uint32_t* spill;
  std::uint16_t* spilled;         // the spill slots in use, spillCount of them
  std::uint32_t* runs;
  std::uint16_t* runCodes;
  std::uint32_t tableGeneration;  // shifted left by 11
  std::uint32_t runGeneration;    // shifted left by 9
  std::uint32_t spillCount;
  std::uint32_t sideEntries;      // entries of this generation that are not in slots
  bool slotsWritten;              // since the slots were last really emptied
  std::uint32_t next;             // the code the next entry takes
};

inline void Reset(Dictionary& d) {
  d.slotsWritten |= d.next - kFirstStringCode > d.sideEntries;
  d.next = kFirstStringCode;
  d.sideEntries = 0;
  d.tableGeneration += 1u << kTableGenerationShift;
  if (d.tableGeneration > kLastTableGeneration) [[unlikely]] {
    // Rows of runs alone never write a slot: they need not pay for the clearing.
    if (d.slotsWritten) ClearSlots(d.slots);
    d.slotsWritten = false;
    d.tableGeneration = 1u << kTableGenerationShift;
  }
  d.runGeneration += 1u << kRunGenerationShift;
  if (d.runGeneration == 0) [[unlikely]] {  // every generation used: really empty the run states
    std::memset(d.runs, 0, 256 * sizeof(std::uint32_t));
    d.runGeneration = 1u << kRunGenerationShift;
  }
  for (std::uint32_t i = 0; i < d.spillCount; ++i) d.spill[d.spilled[i]] = 0;
  d.spillCount = 0;
}

// Bit 7 of every byte of x that is 0, and perhaps of bytes above one that is: the lowest such bit
// marks the first zero byte.
inline std::uint64_t RepeatedBytes(std::uint64_t x) {
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// The four bytes of x as four 16-bit values, the lowest first.
inline std::uint64_t Widen(std::uint64_t x) {
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

// Pixels equal to p from column x on.
inline std::int32_t RunFrom(const std::uint8_t* row, std::int32_t x, std::int32_t width, std::uint32_t p) {
  const std::uint64_t pattern = 0x0101010101010101ull * p;
  std::int32_t i = x;
  if (i + 8 <= width) {  // most runs end within the first word
    std::uint64_t word;
    std::memcpy(&word, row + i, 8);
    if (const std::uint64_t diff = word ^ pattern; diff != 0) return std::countr_zero(diff) / 8;
    i += 8;
  }
  for (; i + 16 <= width; i += 16) {  // then two words a step
    std::uint64_t words[2];
    std::memcpy(words, row + i, 16);
    if (((words[0] ^ pattern) | (words[1] ^ pattern)) != 0) break;
  }
  for (; i + 8 <= width; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + i, 8);
    if (const std::uint64_t diff = word ^ pattern; diff != 0) return i + std::countr_zero(diff) / 8 - x;
  }
  while (i < width && row[i] == p) ++i;
  return i - x;
}

// Where the row loop goes on after one of its rare steps.
struct Step {
  std::uint32_t prefix;
  std::uint16_t* out;
};

// The miss that finds 253 entries: the code is written, then a clear code.
inline std::uint16_t* ClearFull(Dictionary& d, std::uint16_t* out) {
  Reset(d);
  *out++ = kClearCode;
  return out;
}

// The string is the single pixel p and `ahead` more pixels p follow. The dictionary holds p
// repeated 2 to m times (m from runs), so the string grows to m pixels at once; the miss after it
// writes its code and enters p repeated m + 1 times, or clears a full dictionary. Returns the
// prefix code once the run is used up.
[[gnu::always_inline]] inline Step WalkRun(std::uint32_t p, std::uint32_t ahead, Dictionary& d, std::uint16_t* out) {
  std::uint16_t* const runCodes = d.runCodes + p * 256;
  const std::uint32_t state = d.runs[p] - d.runGeneration;
  std::uint32_t m = state < 512 ? state : 1;
  std::uint32_t next = d.next;
  while (ahead >= m) {
    *out++ = static_cast<std::uint16_t>(m == 1 ? p : runCodes[m]);
    if (next < kCodeLimit) {
      runCodes[m + 1] = static_cast<std::uint16_t>(next++);
      ++d.sideEntries;
      ahead -= m;  // m - 1 went into the string written, one starts the next string
      ++m;
    } else {
      d.next = next;
      out = ClearFull(d, out);
      next = d.next;
      ahead -= m;
      m = 1;
    }
  }
  d.next = next;
  d.runs[p] = d.runGeneration | m;
  return {ahead == 0 ? p : runCodes[1 + ahead], out};
}

// The lookup of (prefix, pixel) whose slot holds another key: it is in the spill table or missing.
[[gnu::noinline]] Step LookUpSpilled(std::uint32_t prefix, std::uint32_t pixel, Dictionary& d, std::uint16_t* out) {
  const std::uint32_t index = prefix << 8 | pixel;
  const std::uint32_t key = kSpillUsed | index << 9;
  std::uint32_t i = SpillSlotOf(index);
  std::uint32_t k = d.spill[i];
  while (k != 0 && (k ^ key) >= 512) {
    i = (i + 1) & (kSpillSlots - 1);
    k = d.spill[i];
  }
  if (k != 0) return {k & 511, out};  // hit: the string goes on
  *out++ = static_cast<std::uint16_t>(prefix);
  if (d.next < kCodeLimit) {
    d.spill[i] = key | d.next++;
    d.spilled[d.spillCount++] = static_cast<std::uint16_t>(i);
    ++d.sideEntries;
  } else {
    out = ClearFull(d, out);
  }
  return {pixel, out};
}

// One row's codes, from its clear code to the code of its last string. Returns the end of the
// codes written. The row alternates between two loops: one while the string is a single pixel
// (the one before px), one while it is a longer string. The common steps keep the few values they
// need in registers; the rare ones (runs, spilled keys, full dictionaries) work on the dictionary
// in memory.
std::uint16_t* EncodeRow(const std::uint8_t* row, std::int32_t width, Dictionary& d, std::uint16_t* out) {
  Reset(d);
  *out++ = kClearCode;
  *out++ = row[0];
  if (width < 2) return out;
  // Column 1 always misses in the empty dictionary: its one-pixel key takes code 258.
  d.next = kFirstStringCode + 1;
  d.sideEntries = 1;
  std::uint16_t* const slots = d.slots;
  std::uint32_t generation = d.tableGeneration;
  std::uint32_t next = d.next;
  const std::uint8_t* const end = row + width;
  const std::uint8_t* px = row + 2;
  std::uint32_t prefix = 0;
  const std::uint8_t* blocksFrom = px;  // the next try at eight pixels at once, after a run seen
  std::uint32_t misses = 0;             // one by one since the string was last longer or a run
  for (;;) {
    // The string is the single pixel px[-1].
    for (;;) {
      // Eight pixels at once while none repeats its predecessor and the dictionary has room for
      // eight entries: each is a miss unless its slot is taken. Tried only after a few misses in
      // a row, so that pictures of short strings and runs do not pay for failed tries.
      while (misses >= 2 && px >= blocksFrom && end - px >= 8 && next + 8 <= kCodeLimit) {
        std::uint64_t before;
        std::uint64_t here;
        std::memcpy(&before, px - 1, 8);
        std::memcpy(&here, px, 8);
        const std::uint64_t same = RepeatedBytes(before ^ here);
        if (same != 0) {
          blocksFrom = px + std::countr_zero(same) / 8 + 1;
          break;
        }
        // Their codes, if they all miss, are the pixels before them: widened to 16 bits here.
        const std::uint64_t codes[2] = {Widen(before & 0xFFFFFFFF), Widen(before >> 32)};
        std::memcpy(out, codes, sizeof codes);
        const std::uint32_t entry = generation + next - 256;
        int k = 0;
        for (; k < 8; ++k) {
          std::uint16_t word;
          std::memcpy(&word, px - 1 + k, 2);
          const std::uint32_t pair = word;
          std::uint16_t* const slot = slots + PairSlotOf(pair);
          if (*slot >= generation) break;
          *slot = static_cast<std::uint16_t>(PairRestOf(pair) + entry + static_cast<std::uint32_t>(k));
        }
        out += k;
        px += k;
        next += static_cast<std::uint32_t>(k);
        if (k < 8) break;  // pixel k's slot is taken: a hit or a spilled key, taken one by one
      }
      if (px == end) {
        prefix = px[-1];
        goto finished;
      }
      std::uint16_t word;
      std::memcpy(&word, px - 1, 2);
      const std::uint32_t pair = word;
      const std::uint32_t previous = pair & 255;
      const std::uint32_t pixel = pair >> 8;
      std::uint16_t* const slot = slots + PairSlotOf(pair);
      const std::uint32_t held = *slot;
      const std::uint32_t tag = generation | PairRestOf(pair);
      if (held < generation) [[likely]] {  // a free slot: a miss, or a run (never entered)
        if (previous != pixel) [[likely]] {
          *out++ = static_cast<std::uint16_t>(previous);
          if (next < kCodeLimit) [[likely]] {
            *slot = static_cast<std::uint16_t>(tag + next++ - 256);
          } else {  // the 254th miss: the dictionary is full
            d.next = next;
            out = ClearFull(d, out);
            next = d.next;
            generation = d.tableGeneration;
          }
          ++px;
          ++misses;
          continue;
        }
      } else if ((held ^ tag) < 256) {
        prefix = (held ^ tag) + 256;  // hit: the string goes on
        ++px;
        misses = 0;
        break;
      }
      misses = 0;
      Step step{};
      if (previous == pixel) {  // a run of the pixel starts here
        const std::int32_t run = RunFrom(row, static_cast<std::int32_t>(px - row), width, pixel);
        px += run;
        // A run shorter than the chain of the pixel built so far adds nothing: the string grows.
        const auto ahead = static_cast<std::uint32_t>(run);
        const std::uint32_t state = d.runs[pixel] - d.runGeneration;
        if (ahead < (state < 512 ? state : 1)) {
          prefix = d.runCodes[pixel * 256 + 1 + ahead];
          break;
        }
        d.next = next;
        step = WalkRun(pixel, ahead, d, out);
      } else {  // another key's slot: the key is spilled or missing
        ++px;
        d.next = next;
        step = LookUpSpilled(previous, pixel, d, out);
      }
      out = step.out;
      next = d.next;
      generation = d.tableGeneration;
      if (step.prefix >= kFirstStringCode) {
        prefix = step.prefix;
        break;
      }
    }
    // The string is longer than one pixel: its code is in prefix, and no run can start here.
    for (;;) {
      if (px == end) goto finished;
      const std::uint32_t pixel = *px++;
      std::uint16_t* const slot = slots + SlotOf(prefix, pixel);
      const std::uint32_t held = *slot;
      const std::uint32_t tag = generation | RestOf(prefix, pixel);
      if ((held ^ tag) < 256) {
        prefix = (held ^ tag) + 256;  // hit: the string goes on
        continue;
      }
      if (held < generation) {  // a miss: the string is written and the pixel starts the next
        *out++ = static_cast<std::uint16_t>(prefix);
        if (next < kCodeLimit) [[likely]] {
          *slot = static_cast<std::uint16_t>(tag + next++ - 256);
        } else {
          d.next = next;
          out = ClearFull(d, out);
          next = d.next;
          generation = d.tableGeneration;
        }
        break;
      }
      d.next = next;
      const Step step = LookUpSpilled(prefix, pixel, d, out);
      out = step.out;
      next = d.next;
      generation = d.tableGeneration;
      prefix = step.prefix;
      if (prefix < kFirstStringCode) break;
    }
  }
finished:
  *out++ = static_cast<std::uint16_t>(prefix);
  d.next = next;
  return out;
}

// Eight 9-bit codes are exactly nine bytes, least significant bit first.
inline std::uint8_t* PackEight(const std::uint16_t* c, std::uint8_t* out) {
  const std::uint64_t low = std::uint64_t{c[0]} | std::uint64_t{c[1]} << 9 | std::uint64_t{c[2]} << 18 |
                            std::uint64_t{c[3]} << 27 | std::uint64_t{c[4]} << 36 | std::uint64_t{c[5]} << 45 |
                            std::uint64_t{c[6]} << 54 | std::uint64_t{c[7]} << 63;
  std::memcpy(out, &low, 8);
  out[8] = static_cast<std::uint8_t>(c[7] >> 1);
  return out + 9;
}

}  // namespace

GifEncoderState::GifEncoderState()
    : slots_(std::make_unique<std::uint16_t[]>(kSlots)),
      spill_(std::make_unique<std::uint32_t[]>(kSpillSlots)),
      tableGeneration_(1u << kTableGenerationShift),
      runGeneration_(1u << kRunGenerationShift),
      runCodes_(std::make_unique<std::uint16_t[]>(256 * 256)) {
  ClearSlots(slots_.get());
  Reserve(4096);
}

template <class Work>
void GifEncoderState::WithDictionary(Work&& work) {
  // The counters are kept even when `work` throws: the tables may already hold newer generations.
  struct Keep {
    GifEncoderState& state;
    Dictionary d;
    ~Keep() {
      state.tableGeneration_ = d.tableGeneration;
      state.runGeneration_ = d.runGeneration;
      state.spillCount_ = d.spillCount;
      state.sideEntries_ = d.sideEntries;
      state.slotsWritten_ = d.slotsWritten;
      state.entries_ = static_cast<std::int32_t>(d.next - kFirstStringCode);
    }
  } keep{*this,
         {slots_.get(), spill_.get(), spilled_.data(), runs_.data(), runCodes_.get(), tableGeneration_, runGeneration_,
          spillCount_, sideEntries_, slotsWritten_, kFirstStringCode + static_cast<std::uint32_t>(entries_)}};
  work(keep.d);
}

std::int32_t GifEncoderState::PowerOfTwo(std::int32_t n) {
  if (n < 0 || n > 31) throw std::out_of_range("PowerOfTwo: " + std::to_string(n) + " is outside 0 to 31");
  return kPowersOfTwo[static_cast<std::size_t>(n)];
}

void GifEncoderState::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  const std::size_t grown = std::max(bytes, capacity_ * 2);
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
  if (size_ > 0) std::memcpy(bigger.get(), stream_.get(), size_);
  stream_ = std::move(bigger);
  capacity_ = grown;
}

void GifEncoderState::ReserveRowCodes(std::size_t codes) {
  if (codes <= rowCodesCapacity_) return;
  rowCodes_ = std::make_unique_for_overwrite<std::uint16_t[]>(codes);
  rowCodesCapacity_ = codes;
}

void GifEncoderState::PutCode(std::int32_t code, std::int32_t bits) {
  if (bits <= 0) return;
  Reserve(size_ + 16);
  const auto n = static_cast<std::uint32_t>(std::min(bits, 32));
  const std::uint64_t low = static_cast<std::uint32_t>(code) & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
  acc_ |= low << bits_;
  bits_ += n;
  while (bits_ >= 8) {
    stream_[size_++] = static_cast<std::uint8_t>(acc_);
    acc_ >>= 8;
    bits_ -= 8;
  }
}

void GifEncoderState::ResetDictionary() {
  WithDictionary([](Dictionary& d) { Reset(d); });
}

void GifEncoderState::EmitClear() {
  ResetDictionary();
  PutCode(static_cast<std::int32_t>(kClearCode), kCodeBits);
}

void GifEncoderState::StartStream() {
  size_ = 0;
  acc_ = 0;
  bits_ = 0;
}

void GifEncoderState::MoveBlocks(Bytes& out, bool last) {
  const std::size_t blocks = last ? (size_ + 254) / 255 : size_ / 255;
  const std::size_t moved = std::min(blocks * 255, size_);
  const std::size_t at = out.size();
  out.resize(at + moved + blocks);
  std::uint8_t* o = out.data() + at;
  for (std::size_t from = 0; from < moved; from += 255) {
    const std::size_t n = std::min<std::size_t>(255, moved - from);
    *o++ = static_cast<std::uint8_t>(n);
    std::memcpy(o, stream_.get() + from, n);
    o += n;
  }
  size_ -= moved;
  std::memmove(stream_.get(), stream_.get() + moved, size_);
}

void GifEncoderState::FinishStream(Bytes& out) {
  if (bits_ > 0) {  // the last byte's bits that no code reached stay 0
    Reserve(size_ + 8);
    stream_[size_++] = static_cast<std::uint8_t>(acc_);
    acc_ = 0;
    bits_ = 0;
  }
  MoveBlocks(out, true);
  out.push_back(0);  // block terminator
}

void GifEncoderState::EncodeImage(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out) {
  if (width > grid.Width() || height > grid.Height()) {
    throw std::invalid_argument("EncodeImage: the grid is smaller than the image");
  }
  StartStream();
  // Whole sub-blocks reach `out` while the image is encoded: a failure takes them back.
  const std::size_t start = out.size();
  try {
    EncodeRows(grid, width, height, out);
  } catch (...) {
    out.resize(start);
    StartStream();
    throw;
  }
}

void GifEncoderState::EncodeRows(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out) {
  out.push_back(8);  // LZW minimum code size: one less than the code width
  std::size_t pending = 0;  // codes not yet packed (fewer than eight between rows)
  if (width > 0 && height > 0) {
    scratchRow_.resize(static_cast<std::size_t>(width));
    const std::size_t codeBound = RowCodeBound(width);
    ReserveRowCodes(codeBound + 8);
    const std::size_t byteBound = (codeBound + 8) / 8 * 9 + 9;
    WithDictionary([&](Dictionary& dict) {
      for (std::int32_t y = 0; y < height; ++y) {
        std::uint16_t* const codes = rowCodes_.get();
        const std::uint16_t* end = EncodeRow(grid.Row(y, scratchRow_.data()), width, dict, codes + pending);
        const auto n = static_cast<std::size_t>(end - codes);
        if (capacity_ - size_ < byteBound) Reserve(size_ + byteBound);
        std::uint8_t* bytes = stream_.get() + size_;
        std::size_t c = 0;
        for (; c + 8 <= n; c += 8) bytes = PackEight(codes + c, bytes);
        size_ = static_cast<std::size_t>(bytes - stream_.get());
        pending = n - c;
        std::memmove(codes, codes + c, pending * sizeof(std::uint16_t));
        // Whole sub-blocks go out while they are in cache.
        if (size_ >= 4080) MoveBlocks(out, false);
      }
    });
  }
  // The stream is byte-aligned after every group of eight: the rest go in one by one.
  for (std::size_t c = 0; c < pending; ++c) PutCode(rowCodes_[c], kCodeBits);
  if (++imageCount_ > kWrapAbove) {
    imageCount_ = kWrapTo;
    PutCode(static_cast<std::int32_t>(kClearCode), kCodeBits);
    ResetDictionary();
  }
  PutCode(static_cast<std::int32_t>(kEndCode), kCodeBits);
  FinishStream(out);
}

}  // namespace pellmire
