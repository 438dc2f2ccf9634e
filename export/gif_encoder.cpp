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

constexpr std::uint32_t kGenerationShift = 26;
constexpr std::uint32_t kMaxGeneration = (1u << (32 - kGenerationShift)) - 1;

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

// The first slot of a key: three operations, because a hit's code is the next lookup's prefix.
inline std::uint32_t SlotOf(std::uint32_t prefix, std::uint32_t pixel) {
  return ((prefix << 4) ^ pixel) & (GifEncoderState::kSlots - 1);
}

struct Dictionary {
  std::uint32_t* keys;
  std::uint32_t* runs;
  std::uint16_t* runCodes;
  std::uint32_t generation;  // shifted into bits 26-31
  std::uint32_t next;        // the code the next entry takes
};

inline void Reset(Dictionary& d) {
  d.next = kFirstStringCode;
  d.generation += 1u << kGenerationShift;
  if (d.generation == 0) {  // every generation used: really empty the tables, once in 63 clears
    std::memset(d.keys, 0, GifEncoderState::kSlots * sizeof(std::uint32_t));
    std::memset(d.runs, 0, 256 * sizeof(std::uint32_t));
    d.generation = 1u << kGenerationShift;
  }
}

// Pixels equal to p from column x on.
inline std::int32_t RunFrom(const std::uint8_t* row, std::int32_t x, std::int32_t width, std::uint32_t p) {
  const std::uint64_t pattern = 0x0101010101010101ull * p;
  std::int32_t i = x;
  for (; i + 8 <= width; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + i, 8);
    if (const std::uint64_t diff = word ^ pattern; diff != 0) return i + std::countr_zero(diff) / 8 - x;
  }
  while (i < width && row[i] == p) ++i;
  return i - x;
}

// The string is the single pixel p and `ahead` more pixels p follow. The dictionary holds p
// repeated 2 to m times (m from runs), so the string grows to m pixels at once; the miss after it
// writes its code and enters p repeated m + 1 times, or clears a full dictionary. Returns the
// prefix code once the run is used up.
inline std::uint32_t WalkRun(std::uint32_t p, std::uint32_t ahead, Dictionary& d, std::uint16_t*& out) {
  std::uint16_t* const runCodes = d.runCodes + p * 256;
  for (;;) {
    const std::uint32_t state = d.runs[p];
    const std::uint32_t m = (state & ~0xFFFFu) == d.generation ? (state & 0xFFFFu) : 1;
    if (ahead < m) return ahead == 0 ? p : runCodes[1 + ahead];
    *out++ = static_cast<std::uint16_t>(m == 1 ? p : runCodes[m]);
    if (d.next < kCodeLimit) {
      runCodes[m + 1] = static_cast<std::uint16_t>(d.next++);
      d.runs[p] = d.generation | (m + 1);
    } else {  // the 254th miss: the dictionary is full
      Reset(d);
      *out++ = kClearCode;
    }
    ahead -= m;  // m - 1 went into the string written, one starts the next string
  }
}

// One row's codes, from its clear code to the code of its last string. Returns the end of the
// codes written. Works on locals only, so that everything stays in registers.
std::uint16_t* EncodeRow(const std::uint8_t* row, std::int32_t width, Dictionary& dict, std::uint16_t* out) {
  Dictionary d = dict;
  Reset(d);
  *out++ = kClearCode;
  std::uint32_t prefix = row[0];
  if (width >= 2) {
    // Column 1 always misses in the empty dictionary: its one-pixel key takes code 258.
    d.next = kFirstStringCode + 1;
    *out++ = static_cast<std::uint16_t>(prefix);
    prefix = row[1];
  }
  const std::uint8_t* const end = row + width;
  for (const std::uint8_t* px = row + 2; px < end;) {
    const std::uint32_t pixel = *px++;
    if (pixel == prefix) {  // the string is one pixel and a run of it starts here
      const std::int32_t run = RunFrom(row, static_cast<std::int32_t>(px - 1 - row), width, pixel);
      prefix = WalkRun(pixel, static_cast<std::uint32_t>(run), d, out);
      px += run - 1;
      continue;
    }
    // Slot: generation (bits 26-31) | prefix << 17 | pixel << 9 | code (bits 0-8).
    const std::uint32_t key = d.generation | (prefix << 17) | (pixel << 9);
    std::uint32_t i = SlotOf(prefix, pixel);
    std::uint32_t k = d.keys[i];
    while ((k ^ key) >= 512) [[unlikely]] {
      if (k < d.generation) [[likely]] goto miss;  // an empty slot
      i = (i + 1) & (GifEncoderState::kSlots - 1);
      k = d.keys[i];
    }
    prefix = k & 511;  // hit: the string goes on
    continue;
  miss:
    *out++ = static_cast<std::uint16_t>(prefix);
    if (d.next < kCodeLimit) {
      d.keys[i] = key | d.next++;
    } else {  // the 254th miss: the dictionary is full
      Reset(d);
      *out++ = kClearCode;
    }
    prefix = pixel;
  }
  *out++ = static_cast<std::uint16_t>(prefix);
  dict = d;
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

GifEncoderState::GifEncoderState() : runCodes_(std::make_unique<std::uint16_t[]>(256 * 256)) { Reserve(4096); }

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
  entries_ = 0;
  if (++generation_ > kMaxGeneration) {
    keys_.fill(0);
    runs_.fill(0);
    generation_ = 1;
  }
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

void GifEncoderState::FinishStream(Bytes& out) {
  if (bits_ > 0) {  // the last byte's bits that no code reached stay 0
    Reserve(size_ + 8);
    stream_[size_++] = static_cast<std::uint8_t>(acc_);
    acc_ = 0;
    bits_ = 0;
  }
  out.reserve(out.size() + size_ + size_ / 255 + 3);
  out.push_back(8);  // LZW minimum code size: one less than the code width
  for (std::size_t at = 0; at < size_; at += 255) {
    const std::size_t n = std::min<std::size_t>(255, size_ - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), stream_.get() + at, stream_.get() + at + n);
  }
  out.push_back(0);  // block terminator
  size_ = 0;
}

void GifEncoderState::EncodeImage(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out) {
  if (width > grid.Width() || height > grid.Height()) {
    throw std::invalid_argument("EncodeImage: the grid is smaller than the image");
  }
  StartStream();
  Dictionary dict{keys_.data(), runs_.data(), runCodes_.get(), generation_ << kGenerationShift,
                  kFirstStringCode + static_cast<std::uint32_t>(entries_)};
  std::size_t pending = 0;  // codes not yet packed (fewer than eight between rows)
  if (width > 0 && height > 0) {
    scratchRow_.resize(static_cast<std::size_t>(width));
    const std::size_t codeBound = RowCodeBound(width);
    ReserveRowCodes(codeBound + 8);
    const std::size_t byteBound = (codeBound + 8) / 8 * 9 + 9;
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
    }
  }
  // The stream is byte-aligned after every group of eight: the rest go in one by one.
  for (std::size_t c = 0; c < pending; ++c) PutCode(rowCodes_[c], kCodeBits);
  generation_ = dict.generation >> kGenerationShift;
  entries_ = static_cast<std::int32_t>(dict.next - kFirstStringCode);
  if (++imageCount_ > kWrapAbove) {
    imageCount_ = kWrapTo;
    PutCode(static_cast<std::int32_t>(kClearCode), kCodeBits);
    ResetDictionary();
  }
  PutCode(static_cast<std::int32_t>(kEndCode), kCodeBits);
  FinishStream(out);
}

}  // namespace pellmire
