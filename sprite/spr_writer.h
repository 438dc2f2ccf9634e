// The SPR file writer: frames and a palette into the bytes of a file that the reader reads back
// into exactly those frames and that palette.
//
// The file is the reader's layout (spr_reader.h): the signature, the frame count, 0 in the two
// bytes the reader ignores, one record per frame, then the palette's 1024 bytes. A frame's
// pixels are packed canonically: its indexes row by row, top row first, as one stream; every
// maximal run of index 0 (runs go on across row ends) becomes the byte 0 and the run's length,
// in pieces of 255 and a remainder, and every other index stands for itself. So the same frames
// always give the same bytes, and no "0, 0" pair is ever written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sprite/spr_reader.h"
#include "sprite/spr_records.h"

namespace pellmire {

// What a file can hold: the record fields are signed 16-bit.
inline constexpr std::int32_t kMaxSprSide = 32767;
inline constexpr std::int32_t kMaxSprFrames = 32767;
inline constexpr std::int32_t kMaxSprPacked = 32767;
// The most pixels a frame's packed bytes can stand for: 255 zeros in each pair but one last byte.
inline constexpr std::int64_t kMaxSprFramePixels = std::int64_t{kMaxSprPacked / 2} * 255 + 1;
inline constexpr std::size_t kSprPaletteBytes = 1024;

// A frame to write: `width` x `height` palette indexes, rows top first, no padding.
struct IndexedFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::span<const std::uint8_t> indexes;
};

// A frame as its record holds it.
struct PackedSprFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bytes packed;

  // What the reader counts the frame as against its budget of decoded bytes: its padded rows.
  std::uint64_t DecodedBytes() const;
};

// Why a frame of this size cannot be an SPR frame, or "": a side outside 1 to 32767, or more
// pixels than 32767 packed bytes can stand for.
std::string SprFrameSizeProblem(std::int64_t width, std::int64_t height);

// The canonical packing of `indexes`, appended to `out`.
void PackZeroRuns(std::span<const std::uint8_t> indexes, Bytes& out);

// The frame packed; empty, with `why` ("it is 0 x 4 pixels; ..."), when a record cannot hold it:
// a side outside 1 to 32767, indexes that are not width x height, or more than 32767 packed
// bytes.
std::optional<PackedSprFrame> PackSprFrame(const IndexedFrame& frame, std::string& why);

// The whole file from packed frames and the palette in file form (red, green, blue and a fourth
// byte per entry). Empty, with `why`, when the reader would refuse it: more than 32767 frames, or
// frames that would take more decoded bytes than `limits` allow.
std::optional<Bytes> AssembleSpr(std::span<const PackedSprFrame> frames,
                                 std::span<const std::uint8_t, kSprPaletteBytes> palette, const OpenLimits& limits,
                                 std::string& why);

// Both steps; a frame that cannot be packed is named by its number ("frame 3: it is ...").
std::optional<Bytes> WriteSprBytes(std::span<const IndexedFrame> frames,
                                   std::span<const std::uint8_t, kSprPaletteBytes> palette, const OpenLimits& limits,
                                   std::string& why);

}  // namespace pellmire
