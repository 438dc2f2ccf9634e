#include "codecs/gif/gif_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "codecs/gif/gif_code_stream.h"
#include "codecs/gif/lzw_dictionary.h"

namespace pellmire {

namespace {

using lzw::kClearCode;
using lzw::kCodeBits;
using lzw::kCodeLimit;
using lzw::kEndCode;
using lzw::kFirstStringCode;

constexpr std::int32_t kWrapAbove = 511;  // the image count past this ...
constexpr std::int32_t kWrapTo = 258;     // ... starts again here

// Most codes one row can add: a clear code, one code per pixel at most, a clear per 253 entries.
std::size_t RowCodeBound(std::int32_t width) {
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  return w + w / (kCodeLimit - kFirstStringCode) + 4;
}

// Bit 7 of every byte of x that is 0, and perhaps of bytes above one that is: the lowest such bit
// marks the first zero byte.
inline std::uint64_t RepeatedBytes(std::uint64_t x) { return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull; }

// The four bytes of x as four 16-bit values, the lowest first.
inline std::uint64_t Widen(std::uint64_t x) {
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

// Pixels equal to p from px on, up to end.
inline std::uint32_t RunFrom(const std::uint8_t* px, const std::uint8_t* end, std::uint32_t p) {
  const std::uint64_t pattern = 0x0101010101010101ull * p;
  const std::uint8_t* i = px;
  const auto diffAt = [&](const std::uint8_t* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word ^ pattern;
  };
  const auto length = [&](const std::uint8_t* at, std::uint64_t diff) {
    return static_cast<std::uint32_t>(at - px) + static_cast<std::uint32_t>(std::countr_zero(diff)) / 8;
  };
  if (end - i >= 8) {  // most runs end within the first word
    if (const std::uint64_t diff = diffAt(i); diff != 0) return length(i, diff);
    i += 8;
  }
  while (end - i >= 16 && (diffAt(i) | diffAt(i + 8)) == 0) i += 16;  // then two words a step
  for (; end - i >= 8; i += 8) {
    if (const std::uint64_t diff = diffAt(i); diff != 0) return length(i, diff);
  }
  while (i < end && *i == p) ++i;
  return static_cast<std::uint32_t>(i - px);
}

// One row's codes, from its clear code to the code of its last string. The row alternates
// between two paths: one while the string is a single pixel (the one before px_), where runs and
// stretches of misses are taken whole, and one while it is longer. The common steps read and
// write the dictionary's slots here; the rare ones (runs, spilled pairs, a full dictionary) are
// the dictionary's own.
class RowEncoder {
 public:
  RowEncoder(const std::uint8_t* row, std::int32_t width, lzw::Dictionary& d)
      : d_(d), row_(row), end_(row + width) {}

  // Writes the codes from `out` on; returns their end.
  std::uint16_t* Encode(std::uint16_t* out) {
    d_.Reset();
    *out++ = kClearCode;
    *out++ = row_[0];
    if (end_ - row_ < 2) return out;
    // Column 1 always misses in the empty dictionary: its one-pixel string takes code 258.
    d_.EnterFirstString();
    out_ = out;
    px_ = row_ + 2;
    blocksFrom_ = px_;
    while (GrowOnePixelString() && GrowLongString()) {
    }
    *out_++ = static_cast<std::uint16_t>(prefix_);
    return out_;
  }

 private:
  // The string is the single pixel px_[-1]. Goes on until the string is longer (true, its code in
  // prefix_) or the row ends (false, prefix_ the last pixel).
  bool GrowOnePixelString() {
    for (;;) {
      if (misses_ >= 2) MissEightAtATime();
      if (px_ == end_) {
        prefix_ = px_[-1];
        return false;
      }
      std::uint16_t word;
      std::memcpy(&word, px_ - 1, 2);
      const std::uint32_t pair = word;
      const std::uint32_t previous = pair & 255;
      const std::uint32_t pixel = pair >> 8;
      std::uint16_t* const slot = d_.SlotOfPair(pair);
      const std::uint32_t held = *slot;
      const std::uint32_t tag = d_.TagOfPair(pair);
      if (held < d_.Generation()) [[likely]] {  // a free slot: a miss, or a run (never in slots)
        if (previous != pixel) [[likely]] {
          Miss(previous, slot, tag);
          ++px_;
          ++misses_;
          continue;
        }
      } else if ((held ^ tag) < 256) {  // hit: the string goes on
        prefix_ = (held ^ tag) + 256;
        ++px_;
        misses_ = 0;
        return true;
      }
      misses_ = 0;
      lzw::Step step{};
      if (previous == pixel) {
        step = TakeRun(pixel);
      } else {  // another pair's slot: this pair is spilled or missing
        ++px_;
        step = d_.ExtendSpilled(previous, pixel, out_);
      }
      out_ = step.out;
      prefix_ = step.prefix;
      if (prefix_ >= kFirstStringCode) return true;
    }
  }

  // The string is longer than one pixel, its code in prefix_ (so no run starts here). Goes on
  // until a miss leaves a single pixel (true) or the row ends (false).
  bool GrowLongString() {
    for (;;) {
      if (px_ == end_) return false;
      const std::uint32_t pixel = *px_++;
      std::uint16_t* const slot = d_.SlotOf(prefix_, pixel);
      const std::uint32_t held = *slot;
      const std::uint32_t tag = d_.TagOf(prefix_, pixel);
      if ((held ^ tag) < 256) {  // hit: the string goes on
        prefix_ = (held ^ tag) + 256;
        continue;
      }
      if (held < d_.Generation()) {  // a miss: the string is written and the pixel starts the next
        Miss(prefix_, slot, tag);
        return true;
      }
      const lzw::Step step = d_.ExtendSpilled(prefix_, pixel, out_);
      out_ = step.out;
      prefix_ = step.prefix;
      if (prefix_ < kFirstStringCode) return true;
    }
  }

  // The string `code` ends at a pixel whose pair is not in the dictionary and whose slot is free:
  // the code is written and the pair entered, or, in a full dictionary, the dictionary cleared.
  void Miss(std::uint32_t code, std::uint16_t* slot, std::uint32_t tag) {
    *out_++ = static_cast<std::uint16_t>(code);
    if (!d_.Full()) [[likely]] {
      d_.EnterInSlot(slot, tag);
    } else {
      out_ = d_.ClearFull(out_);
    }
  }

  // A run of the pixel p starts at px_ (px_[-1] is p too): it is taken whole. A run shorter than
  // the chain of p built so far adds nothing: the string just grows.
  lzw::Step TakeRun(std::uint32_t p) {
    const std::uint32_t ahead = RunFrom(px_, end_, p);
    px_ += ahead;
    if (ahead < d_.RunChain(p)) return {d_.RunCode(p, 1 + ahead), out_};
    return d_.WalkRun(p, ahead, out_);
  }

  // Eight pixels at once while none repeats its predecessor and the dictionary has room for
  // eight entries: each is a miss unless its slot is taken. Tried only after a few misses in a
  // row, so that pictures of short strings and runs do not pay for failed tries; after a repeated
  // pixel, not again before it.
  void MissEightAtATime() {
    while ((px_ >= blocksFrom_) & (end_ - px_ >= 8) & (d_.Next() + 8 <= kCodeLimit)) {  // one test
      std::uint64_t before;
      std::uint64_t here;
      std::memcpy(&before, px_ - 1, 8);
      std::memcpy(&here, px_, 8);
      if (const std::uint64_t same = RepeatedBytes(before ^ here); same != 0) {
        blocksFrom_ = px_ + std::countr_zero(same) / 8 + 1;
        return;
      }
      // Their codes, if they all miss, are the pixels before them: widened to 16 bits here.
      const std::uint64_t codes[2] = {Widen(before & 0xFFFFFFFF), Widen(before >> 32)};
      std::memcpy(out_, codes, sizeof codes);
      const std::uint32_t k = d_.EnterFreePairs(px_ - 1, 8);
      out_ += k;
      px_ += k;
      if (k < 8) return;  // pixel k's slot is taken: a hit or a spilled pair, taken one by one
    }
  }

  lzw::Dictionary& d_;
  const std::uint8_t* const row_;
  const std::uint8_t* const end_;
  const std::uint8_t* px_ = nullptr;
  std::uint16_t* out_ = nullptr;
  std::uint32_t prefix_ = 0;
  const std::uint8_t* blocksFrom_ = nullptr;  // the next try at eight pixels at once
  std::uint32_t misses_ = 0;                  // one by one since the string was last longer or a run
};

}  // namespace

GifEncoderState::GifEncoderState()
    : dictionary_(std::make_unique<lzw::Dictionary>()), stream_(std::make_unique<lzw::CodeStream>()) {}

GifEncoderState::~GifEncoderState() = default;
GifEncoderState::GifEncoderState(GifEncoderState&&) noexcept = default;
GifEncoderState& GifEncoderState::operator=(GifEncoderState&&) noexcept = default;

std::int32_t ImageCountAfter(std::int32_t start, std::int64_t images) {
  constexpr std::int32_t kCycle = kWrapAbove - kWrapTo + 1;
  if (start + images <= kWrapAbove) return static_cast<std::int32_t>(start + images);
  const std::int64_t pastWrap = images - (kWrapAbove - start) - 1;
  return static_cast<std::int32_t>(kWrapTo + pastWrap % kCycle);
}

void GifEncoderState::SkipImages(std::int64_t images) { imageCount_ = ImageCountAfter(imageCount_, images); }

void GifEncoderState::EncodeImage(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out) {
  if (width > grid.Width() || height > grid.Height()) {
    throw std::invalid_argument("EncodeImage: the grid is smaller than the image");
  }
  stream_->Start();
  // Whole sub-blocks reach `out` while the image is encoded: a failure takes them back.
  const std::size_t start = out.size();
  try {
    EncodeRows(grid, width, height, out);
  } catch (...) {
    out.resize(start);
    stream_->Start();
    throw;
  }
}

void GifEncoderState::EncodeRows(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out) {
  out.push_back(8);  // LZW minimum code size: one less than the code width
  std::size_t pending = 0;  // codes not yet packed (fewer than eight between rows)
  if (width > 0 && height > 0) {
    scratchRow_.resize(static_cast<std::size_t>(width));
    const std::size_t codes = RowCodeBound(width) + 8;
    if (codes > rowCodesCapacity_) {
      rowCodes_ = std::make_unique_for_overwrite<std::uint16_t[]>(codes);
      rowCodesCapacity_ = codes;
    }
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint16_t* const first = rowCodes_.get();
      RowEncoder row(grid.Row(y, scratchRow_.data()), width, *dictionary_);
      const auto n = static_cast<std::size_t>(row.Encode(first + pending) - first);
      const std::size_t packed = stream_->PackEights(first, n);
      pending = n - packed;
      std::memmove(first, first + packed, pending * sizeof(std::uint16_t));
      stream_->MoveWholeBlocks(out);
    }
  }
  // The stream is byte-aligned after every group of eight: the rest go in one by one.
  for (std::size_t c = 0; c < pending; ++c) stream_->PutCode(rowCodes_[c], kCodeBits);
  if (++imageCount_ > kWrapAbove) {
    imageCount_ = kWrapTo;
    lzw::EmitClear(*dictionary_, *stream_);
  }
  stream_->PutCode(static_cast<std::int32_t>(kEndCode), kCodeBits);
  stream_->Finish(out);
}

}  // namespace pellmire
