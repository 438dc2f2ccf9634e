#include "codecs/gif/compact_lzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace pellmire {

namespace {

constexpr std::uint32_t kMaxCodeBits = 12;
constexpr std::uint32_t kLastFreeCode = 4095;  // reaching it clears, as giflib does
constexpr std::uint32_t kHashBits = 16;
constexpr std::uint32_t kHashSlots = 1u << kHashBits;
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
constexpr std::size_t kWalk = 4097;  // the codes of a string's beginnings, by length: none is longer than 4096  // the key of prefix 4095, which is never a prefix

// A slot holds key << 12 | code, the key being prefix << 8 | pixel (20 bits).
inline std::uint32_t SlotOf(std::uint32_t key) { return (key ^ (key >> 7)) & (kHashSlots - 1); }

// The dictionary's hash table, and the slots it has filled since it was last emptied: emptying
// it rewrites those (at most one a code) rather than the whole table.
struct HashSlots {
  std::uint32_t* slots;
  std::uint16_t* filled;
  std::uint32_t count = 0;

  void Fill(std::uint32_t s, std::uint32_t held) {
    slots[s] = held;
    filled[count++] = static_cast<std::uint16_t>(s);
  }
  void Empty() {
    for (std::uint32_t i = 0; i < count; ++i) slots[filled[i]] = kEmpty;
    count = 0;
  }
};

// Codes packed least significant bit first into whole bytes, at a pointer into room the caller
// made: at most 2 bytes a code, 8 more at the end.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* at) : at_(at) {}

  void Put(std::uint32_t code, std::uint32_t bits) {
    acc_ |= std::uint64_t{code} << count_;
    count_ += bits;
    if (count_ >= 32) {
      const auto low = static_cast<std::uint32_t>(acc_);
      static_assert(std::endian::native == std::endian::little, "the low byte is stored first");
      std::memcpy(at_, &low, 4);
      at_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // The last bits, the unused ones of the last byte 0; returns the end of the bytes.
  std::uint8_t* Flush() {
    for (; count_ > 0; count_ = count_ > 8 ? count_ - 8 : 0) {
      *at_++ = static_cast<std::uint8_t>(acc_);
      acc_ >>= 8;
    }
    return at_;
  }

 private:
  std::uint8_t* at_;
  std::uint64_t acc_ = 0;
  std::uint32_t count_ = 0;
};

// Pixels equal to p from `at` on, up to `end`, eight at a time.
inline std::size_t RunLength(const std::uint8_t* at, const std::uint8_t* end, std::uint32_t p) {
  const std::uint64_t pattern = 0x0101010101010101ull * p;
  const std::uint8_t* i = at;
  for (; end - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, i, 8);
    if (const std::uint64_t diff = word ^ pattern; diff != 0) {
      return static_cast<std::size_t>(i - at) + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (i < end && *i == p) ++i;
  return static_cast<std::size_t>(i - at);
}

}  // namespace

std::int32_t MinimumCodeSizeFor(std::uint8_t maxIndex) {
  return std::max<std::int32_t>(2, static_cast<std::int32_t>(std::bit_width(static_cast<std::uint32_t>(maxIndex))));
}

struct CompactLzwEncoder::Tables {
  // (prefix, pixel) -> code, for every string but a pixel repeated.
  std::unique_ptr<std::uint32_t[]> slotTable = [] {
    auto table = std::make_unique_for_overwrite<std::uint32_t[]>(kHashSlots);
    std::fill(table.get(), table.get() + kHashSlots, kEmpty);
    return table;
  }();
  std::unique_ptr<std::uint16_t[]> filled = std::make_unique_for_overwrite<std::uint16_t[]>(kLastFreeCode + 1);
  HashSlots slots{slotTable.get(), filled.get()};
  // The strings of one pixel p repeated always form the chain p, pp, ppp, ... up to some length:
  // runLength[p] of them, the code of p repeated j times at runCodes[j << 8 | p]: the short
  // chains of every pixel value share a few pages, which a new thread's encoder touches first.
  std::array<std::uint16_t, 256> runLength{};
  std::unique_ptr<std::uint16_t[]> runCodes = std::make_unique_for_overwrite<std::uint16_t[]>(256 << 12);
  // The looking-ahead coder's walks.
  std::unique_ptr<std::uint16_t[]> walks = std::make_unique_for_overwrite<std::uint16_t[]>(3 * kWalk);
  // The code stream before it is cut into sub-blocks.
  std::unique_ptr<std::uint8_t[]> packed;
  std::size_t capacity = 0;

  std::uint8_t* Room(std::size_t bytes) {
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity * 2);
      packed = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    }
    return packed.get();
  }
};

namespace {

// What both ways of choosing strings share: the dictionary's slots, the code width as it grows,
// when a dictionary stops paying for wider codes, and the writer.
class CodeStream {
 public:
  bool ClearedEarly() const { return clearedEarly_; }

 protected:
  // `early`: clear when the dictionary does not pay for wider codes, not only when it is full.
  CodeStream(std::uint32_t minCodeSize, bool early, HashSlots& slots, std::uint8_t* packed)
      : m_(minCodeSize), early_(early), clear_(1u << minCodeSize), slots_(slots), writer_(packed) {}

  // Writes a code, then widens the codes once the next free code has reached the current width's
  // limit (giflib's order: the code that fills a width is still written at it). True when it
  // widened them.
  bool Put(std::uint32_t code) {
    writer_.Put(code, bits_);
    if (next_ < widenAt_ || bits_ >= kMaxCodeBits) return false;
    ++bits_;
    widenAt_ <<= 1;
    return true;
  }

  // Whether the dictionary pays for the wider codes: once it holds a few hundred strings, they
  // cover, on average, at least as many pixels as codes of the new width cost over codes of the
  // first width. On noise they cover hardly more than one each, and starting afresh keeps the
  // codes narrow.
  bool Paying(const std::uint8_t* at) const {
    const auto pixels = static_cast<std::uint64_t>(at - since_);
    const std::uint64_t codes = next_ - (clear_ + 2);
    return codes < 254 || pixels * (m_ + 1) >= codes * bits_;
  }

  // An empty dictionary and the first width.
  void RestartCodes() {
    slots_.Empty();
    next_ = clear_ + 2;
    bits_ = m_ + 1;
    widenAt_ = 1u << bits_;
  }

  const std::uint32_t m_;
  const bool early_;
  bool clearedEarly_ = false;
  const std::uint32_t clear_;
  HashSlots& slots_;
  BitWriter writer_;
  std::uint32_t next_ = 0;
  std::uint32_t bits_ = 0;
  std::uint32_t widenAt_ = 0;
  const std::uint8_t* since_ = nullptr;  // the first pixel since the dictionary was last cleared
};

// One image's codes, each string the longest the dictionary holds (greedy, as giflib does).
class Coder : public CodeStream {
 public:
  Coder(std::uint32_t minCodeSize, bool early, HashSlots& slots, std::uint16_t* runLength,
        std::uint16_t* runCodes, std::uint8_t* packed)
      : CodeStream(minCodeSize, early, slots, packed), runLength_(runLength), runCodes_(runCodes) {
    for (std::uint32_t p = 0; p < clear_; ++p) runCodes_[1 << 8 | p] = static_cast<std::uint16_t>(p);
    Restart();
    Put(clear_);
  }

  std::uint8_t* Encode(const std::uint8_t* px, const std::uint8_t* end) {
    since_ = px;
    if (px != end) {
      std::uint32_t prefix = *px++;
      while (px != end) {
        const std::uint32_t pixel = *px;
        if (pixel == prefix && prefix < clear_) {  // a run starts a string: walked along its chain
          const std::size_t ahead = RunLength(px, end, pixel);
          prefix = WalkRun(pixel, ahead + 1, px - 1);
          px += ahead;
          continue;
        }
        ++px;
        const std::uint32_t key = prefix << 8 | pixel;
        std::uint32_t s = SlotOf(key);
        std::uint32_t held;
        while ((held = slots_.slots[s]) != kEmpty && held >> 12 != key) s = (s + 1) & (kHashSlots - 1);
        if (held != kEmpty) {  // the string goes on
          prefix = held & 0xFFF;
          continue;
        }
        const bool widened = Put(prefix);
        if (next_ >= kLastFreeCode || (widened && early_ && !Paying(px - 1))) {
          clearedEarly_ |= next_ < kLastFreeCode;
          Clear(px - 1);
        } else {
          slots_.Fill(s, key << 12 | next_++);
        }
        prefix = pixel;
      }
      Put(prefix);
    }
    Put(clear_ + 1);
    return writer_.Flush();
  }


 private:
  void Restart() {
    RestartCodes();
    std::fill(runLength_, runLength_ + 256, std::uint16_t{1});
  }

  // The string just written ended at a miss, and the dictionary has no room or does not pay for
  // wider codes: a clear code, and it starts afresh with the pixel at `at`.
  void Clear(const std::uint8_t* at) {
    Put(clear_);
    Restart();
    since_ = at;
  }

  // A string starts with n pixels p at `run`: greedy matching takes the longest chain string that
  // fits, writes it and enters it one longer, until the rest fits the chain. Returns the code of
  // the string the run ends in.
  std::uint32_t WalkRun(std::uint32_t p, std::size_t n, const std::uint8_t* run) {
    std::uint16_t* const codes = runCodes_ + p;  // codes[j << 8]: p repeated j times
    std::uint32_t chain = runLength_[p];
    while (n > chain) {
      Put(codes[chain << 8]);
      n -= chain;
      run += chain;
      if (next_ < kLastFreeCode) {
        codes[++chain << 8] = static_cast<std::uint16_t>(next_++);
      } else {
        Clear(run);
        chain = 1;
      }
    }
    runLength_[p] = static_cast<std::uint16_t>(chain);
    return codes[n << 8];
  }

  std::uint16_t* const runLength_;
  std::uint16_t* const runCodes_;
};

// The same stream format, each string chosen one step ahead instead of greedily: of the longest
// string the dictionary holds at a position and that string less its last pixel, the one after
// which the next string reaches further (the longest on a tie). The decoder adds an entry after
// every code whatever the strings were, so the stream reads the same; a string cut short makes an
// entry the dictionary holds already, whose code is then spent without being stored. On the
// pictures of sprites this is some 2 % smaller than greedy matching; trying strings more than one
// pixel shorter buys next to nothing more.
//
// Each position's longest string is walked once: the walk that looked ahead from where the next
// string starts is that string's walk, only tried once more at its end, since the dictionary has
// meanwhile grown by the one entry (it never loses one but when it is cleared).
class LookaheadCoder : public CodeStream {
 public:
  LookaheadCoder(std::uint32_t minCodeSize, bool early, HashSlots& slots, std::uint16_t* walks,
                 std::uint8_t* packed)
      : CodeStream(minCodeSize, early, slots, packed), walks_(walks) {
    RestartCodes();
    Put(clear_);
  }

  std::uint8_t* Encode(const std::uint8_t* px, const std::uint8_t* end) {
    since_ = px;
    // The codes of the strings at px by length, and of those at the ends of the longest string
    // and of the string one shorter; each with where its walk ended.
    Walked here{walks_}, ahead{walks_ + kWalk}, cut{walks_ + 2 * kWalk};
    bool known = false;  // `here` holds the walk at px, made before the last entry was added
    while (px != end) {
      if (!known) {
        Walk(px, end, here);
      } else if (here.missed && here.codes[here.length] == added_.prefix && px[here.length] == added_.pixel) {
        // The entry added since is the one the walk missed: it goes on.
        here.codes[++here.length] = static_cast<std::uint16_t>(added_.code);
        Extend(px, end, here);
      } else if (here.missed) {
        // The entry may have taken the empty slot the walk ended at, and only that one.
        while (slots_.slots[here.slot] != kEmpty) here.slot = (here.slot + 1) & (kHashSlots - 1);
      }
      const std::size_t longest = here.length;
      std::size_t take = longest;
      Walked* next = &ahead;
      if (px + longest != end) {
        Walk(px + longest, end, ahead);
        // A run is taken whole: cutting one short never reaches further.
        if (longest > 1 && px[longest - 1] != px[0]) {
          Walk(px + longest - 1, end, cut);
          if (cut.length > ahead.length + 1) {
            take = longest - 1;
            next = &cut;
          }
        }
      }
      const std::uint32_t code = here.codes[take];
      const bool widened = Put(code);
      px += take;
      if (px == end) break;
      if (next_ >= kLastFreeCode || (widened && early_ && !Paying(px))) {
        clearedEarly_ |= next_ < kLastFreeCode;
        Put(clear_);
        RestartCodes();
        since_ = px;
        known = false;
      } else {
        // A string cut short is followed by the pixel that made it longer: the entry is there
        // already, and its code is spent without being stored. Otherwise the walk at px ended
        // at the empty slot the entry goes into (or at the longest string there can be).
        if (take == longest) {
          if (here.missed) {
            slots_.Fill(here.slot, (code << 8 | *px) << 12 | next_);
          } else {
            Insert(code, *px, next_);
          }
        }
        added_ = {code, *px, next_};
        ++next_;
        known = true;
      }
      std::swap(here, *next);  // the next string's walk
    }
    Put(clear_ + 1);
    return writer_.Flush();
  }

 private:
  // Stored unless the dictionary holds that string already.
  void Insert(std::uint32_t prefix, std::uint32_t pixel, std::uint32_t code) {
    const std::uint32_t key = prefix << 8 | pixel;
    std::uint32_t s = SlotOf(key);
    for (std::uint32_t held; (held = slots_.slots[s]) != kEmpty; s = (s + 1) & (kHashSlots - 1)) {
      if (held >> 12 == key) return;
    }
    slots_.Fill(s, key << 12 | code);
  }

  // A walk along the strings at a position: their codes by length (codes[1] the pixel), the
  // longest string's length, and whether the walk ended at a string the dictionary lacks (then
  // `slot` is the empty slot where that string would go) or at the end of the pixels.
  struct Walked {
    std::uint16_t* codes;
    std::size_t length = 0;
    bool missed = false;
    std::uint32_t slot = 0;
  };

  // The walk at px from its length on, as far as the dictionary goes.
  void Extend(const std::uint8_t* px, const std::uint8_t* end, Walked& w) const {
    const auto limit = static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - px, kWalk - 1));
    std::size_t n = w.length;
    std::uint32_t code = w.codes[n];
    w.missed = false;
    while (n < limit) {
      const std::uint32_t key = code << 8 | px[n];
      std::uint32_t s = SlotOf(key);
      std::uint32_t held;
      while ((held = slots_.slots[s]) != kEmpty && held >> 12 != key) s = (s + 1) & (kHashSlots - 1);
      if (held == kEmpty) {
        w.missed = true;
        w.slot = s;
        break;
      }
      code = held & 0xFFF;
      w.codes[++n] = static_cast<std::uint16_t>(code);
    }
    w.length = n;
  }

  void Walk(const std::uint8_t* px, const std::uint8_t* end, Walked& w) const {
    w.codes[1] = *px;
    w.length = 1;
    Extend(px, end, w);
  }

  std::uint16_t* const walks_;
  struct {
    std::uint32_t prefix = 0, pixel = 0, code = 0;
  } added_;  // the entry added last, since which a walk made before may go further
};

}  // namespace

CompactLzwEncoder::CompactLzwEncoder() : tables_(std::make_unique<Tables>()) {}
CompactLzwEncoder::~CompactLzwEncoder() = default;
CompactLzwEncoder::CompactLzwEncoder(CompactLzwEncoder&&) noexcept = default;
CompactLzwEncoder& CompactLzwEncoder::operator=(CompactLzwEncoder&&) noexcept = default;

void CompactLzwEncoder::Encode(const std::uint8_t* pixels, std::size_t count, std::int32_t minCodeSize, Bytes& out,
                               LzwStrings strings) {
  if (minCodeSize < 2 || minCodeSize > 8) throw std::invalid_argument("Encode: the minimum code size must be 2 to 8");
  const auto m = static_cast<std::uint32_t>(minCodeSize);
  if (count > 0 && *std::max_element(pixels, pixels + count) >> m != 0) {
    throw std::invalid_argument("Encode: a pixel does not fit the minimum code size");
  }
  // Every code stands for at least one pixel and takes at most 12 bits, a clear code comes after
  // 254 codes at the soonest, and the first clear and the end code are two more: 2 bytes a pixel
  // hold them. Room for three streams: greedy with early clears, looking ahead, and greedy
  // clearing only when full, if the first made an early clear.
  const std::size_t room = count * 2 + 16;
  std::uint8_t* const streams = tables_->Room(3 * room);
  std::uint8_t* packed = streams;
  bool clearedEarly = false;
  std::size_t size = 0;
  {
    Coder coder(m, true, tables_->slots, tables_->runLength.data(), tables_->runCodes.get(), packed);
    size = static_cast<std::size_t>(coder.Encode(pixels, pixels + count) - packed);
    clearedEarly = coder.ClearedEarly();
  }
  if (clearedEarly) {
    // Never larger than clearing only when full, the way giflib does: that stream is kept when it
    // is smaller after all.
    std::uint8_t* const to = streams + room;
    Coder coder(m, false, tables_->slots, tables_->runLength.data(), tables_->runCodes.get(), to);
    if (const auto n = static_cast<std::size_t>(coder.Encode(pixels, pixels + count) - to); n <= size) {
      packed = to;
      size = n;
    }
  }
  // Strings chosen ahead pay where strings are short and the dictionary pays. Where the strings
  // average some thirty pixels or more (flat pictures, long runs) they are the greedy ones, and
  // where the dictionary was cleared early (noise) they gain next to nothing (0.1 %) for twice
  // the time: there the second coder is not run.
  const bool shortStrings = size * 24 >= count;
  if (strings == LzwStrings::kSmallest && !clearedEarly && shortStrings) {
    std::uint8_t* const to = streams + 2 * room;
    LookaheadCoder coder(m, true, tables_->slots, tables_->walks.get(), to);
    if (const auto n = static_cast<std::size_t>(coder.Encode(pixels, pixels + count) - to); n < size) {
      packed = to;
      size = n;
    }
  }

  out.push_back(static_cast<std::uint8_t>(m));
  const std::size_t blocks = (size + 254) / 255;
  const std::size_t at = out.size();
  out.resize(at + size + blocks + 1);
  std::uint8_t* o = out.data() + at;
  for (std::size_t from = 0; from < size; from += 255) {
    const std::size_t n = std::min<std::size_t>(255, size - from);
    *o++ = static_cast<std::uint8_t>(n);
    std::memcpy(o, packed + from, n);
    o += n;
  }
  *o = 0;  // block terminator
}

}  // namespace pellmire
