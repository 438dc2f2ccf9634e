/*
 * Turns frames of palette indexes into the bytes of an SPR file. Each frame is checked and packed
 * on its own, then the packed frames are measured together and written out between the file header
 * and the palette. Limits are tested before the output is allocated, so a refusal yields no
 * partial file. Failures come back as an empty optional with the reason in `why`.
 */
#include "sprite/spr_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sprite/byte_size.h"
#include "sprite/frame_unpack.h"

namespace pellmire {

namespace {

std::string Size(std::int64_t w, std::int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

std::uint64_t PackedSprFrame::DecodedBytes() const {
  return static_cast<std::uint64_t>(RowStride(width)) * static_cast<std::uint64_t>(height);
}

// Each round copies a literal stretch, then encodes the zero run that ended it: 5 0 0 0 7 becomes
// 5, 0, 3, 7. Empty input never enters the loop, so memchr is not called for it.
void PackZeroRuns(std::span<const std::uint8_t> indexes, Bytes& out) {
  const std::uint8_t* p = indexes.data();
  const std::size_t n = indexes.size();
  std::size_t i = 0;
  while (i < n) {
    // Literal indexes up to the next 0, copied at once.
    const void* z = std::memchr(p + i, 0, n - i);
    const std::size_t zero = z == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p);
    out.insert(out.end(), p + i, p + zero);
    if (zero == n) break;
    std::size_t end = zero + 1;
    while (end < n && p[end] == 0) ++end;
    // A run of 600 gives the pairs 0 255, 0 255, 0 90. The run is at least 1 here, so no length
    // byte is 0.
    for (std::size_t run = end - zero; run > 0;) {
      const std::size_t piece = run < 255 ? run : 255;
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(piece));
      run -= piece;
    }
    i = end;
  }
}

std::string SprFrameSizeProblem(std::int64_t width, std::int64_t height) {
  if (width < 1 || width > kMaxSprSide || height < 1 || height > kMaxSprSide) {
    return "it is " + Size(width, height) + " pixels; an SPR frame is 1 to " + std::to_string(kMaxSprSide) +
           " pixels wide and high";
  }
  // The limit is 16383 * 255 + 1 = 4177666, so 2048 x 2048 (4194304) is refused though both sides
  // pass. The sides were bounded first, which keeps this product exact.
  if (width * height > kMaxSprFramePixels) {
    return "it is " + Size(width, height) + " pixels, more than the " + std::to_string(kMaxSprFramePixels) +
           " an SPR frame's packed bytes can hold";
  }
  return {};
}

std::optional<PackedSprFrame> PackSprFrame(const IndexedFrame& frame, std::string& why) {
  const std::int64_t w = frame.width, h = frame.height;
  // This also clears `why`, so it is empty when packing succeeds.
  why = SprFrameSizeProblem(w, h);
  if (!why.empty()) return std::nullopt;
  if (static_cast<std::int64_t>(frame.indexes.size()) != w * h) {
    why = "it has " + std::to_string(frame.indexes.size()) + " pixels, not " + Size(w, h);
    return std::nullopt;
  }
  PackedSprFrame packed{frame.width, frame.height, {}};
  // Only a starting capacity, capped so that a large, mostly zero frame doesn't reserve its full
  // pixel count.
  packed.packed.reserve(frame.indexes.size() < 32768 ? frame.indexes.size() : 32768);
  PackZeroRuns(frame.indexes, packed.packed);
  // Known only after packing: 200 x 200 pixels without a 0 pass the size check but pack to 40000
  // bytes.
  if (packed.packed.size() > static_cast<std::size_t>(kMaxSprPacked)) {
    why = "its pixels pack to " + std::to_string(packed.packed.size()) + " bytes; an SPR frame holds at most " +
          std::to_string(kMaxSprPacked) + " (index 0 packs best)";
    return std::nullopt;
  }
  return packed;
}

// Sides and packed sizes are not checked again here, so the frames must already fit their 16-bit
// fields, as those from PackSprFrame do. On success `why` is left untouched.
std::optional<Bytes> AssembleSpr(std::span<const PackedSprFrame> frames,
                                 std::span<const std::uint8_t, kSprPaletteBytes> palette, const OpenLimits& limits,
                                 std::string& why) {
  if (frames.size() > static_cast<std::size_t>(kMaxSprFrames)) {
    why = std::to_string(frames.size()) + " frames; an SPR file holds at most " + std::to_string(kMaxSprFrames);
    return std::nullopt;
  }
  // 8 header bytes plus the palette, then 6 bytes of fields per record: one frame with 2 packed
  // bytes makes 1040.
  std::uint64_t decoded = 0, size = 8 + kSprPaletteBytes;
  for (const PackedSprFrame& f : frames) {
    decoded += f.DecodedBytes();
    size += 6 + f.packed.size();
  }
  if (decoded > limits.maxDecodedBytes) {
    why = "the frames would take " + FormatByteSize(decoded) + " of memory to read; the limit is " +
          FormatByteSize(limits.maxDecodedBytes);
    return std::nullopt;
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(size));
  // Low byte first: 300 is written as 0x2C, 0x01.
  const auto put16 = [&out](std::int32_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  constexpr std::uint8_t kSignature[] = {0x53, 0x50, 0x01, 0x02};  // "SP" 1 2
  for (const std::uint8_t b : kSignature) out.push_back(b);
  put16(static_cast<std::int32_t>(frames.size()));
  put16(0);
  for (const PackedSprFrame& f : frames) {
    put16(f.width);
    put16(f.height);
    put16(static_cast<std::int32_t>(f.packed.size()));
    out.insert(out.end(), f.packed.begin(), f.packed.end());
  }
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

std::optional<Bytes> WriteSprBytes(std::span<const IndexedFrame> frames,
                                   std::span<const std::uint8_t, kSprPaletteBytes> palette, const OpenLimits& limits,
                                   std::string& why) {
  // Tested before packing too, so an overlong list is refused without packing its frames.
  if (frames.size() > static_cast<std::size_t>(kMaxSprFrames)) {
    why = std::to_string(frames.size()) + " frames; an SPR file holds at most " + std::to_string(kMaxSprFrames);
    return std::nullopt;
  }
  std::vector<PackedSprFrame> packed;
  packed.reserve(frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    std::string problem;
    auto frame = PackSprFrame(frames[k], problem);
    if (!frame) {
      why = "frame " + std::to_string(k + 1) + ": " + problem;
      return std::nullopt;
    }
    packed.push_back(std::move(*frame));
  }
  return AssembleSpr(packed, palette, limits, why);
}

}  // namespace pellmire
