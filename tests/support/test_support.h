// Shared helpers of the tests: sprites as the reader makes them, frames that cannot be had, a
// scratch folder, files, one frame or an animation written as the export writes it, and written
// GIF data read back into its raw codes (giflib's decoding is tools/gif_readback.h; the fault
// layer is fault_layer.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "codecs/gif/gif_encoder.h"
#include "safefile/write_result.h"
#include "sprite/frame_source.h"
#include "sprite/pixel_grid.h"
#include "sprite/spr_records.h"
#include "tools/spr_builder.h"

namespace pellmire::testing_support {

struct Sprite {
  SprHeader header;
  SprFrames frames;
};

// The sprite the reader makes of these frames with the ramp palette (every entry distinct).
Sprite LoadArt(const std::vector<tools::ArtFrame>& art);

// The ramp palette (tools::RampFilePalette) as a colour table: entry i is red i, green 255 - i,
// blue 7i mod 256.
Bytes RampRgbTable();

// A frame as read from a file: the art is packed, written and read back.
SprFrame FrameAsRead(std::int16_t width, std::int16_t height, const Bytes& topFirstPixels);

// The frames in memory, but the elements in `missing` cannot be had, as when the file changed
// under a streamed reading: With answers "frame N is gone".
class FramesWithGaps final : public FrameSource {
 public:
  FramesWithGaps(const SprFrames& frames, std::vector<std::int32_t> missing);
  std::int32_t Size() const override { return memory_.Size(); }
  FrameShape Shape(std::int32_t element) const override { return memory_.Shape(element); }
  std::string With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const override;

 private:
  MemoryFrames memory_;
  std::vector<std::int32_t> missing_;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& dir() const { return dir_; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path dir_;
};

// One frame, or frames 1 to `count` as an animation, written to `path` as the export writes that
// form (export/write_export.h), replacing any file there whole.
WriteResult WriteBmp(const SprHeader& header, const SprFrame& frame, const std::string& path);
WriteResult WriteGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                     bool transparent);
WriteResult WriteAnimation(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                           const std::string& path, std::int32_t count, bool transparent,
                           const std::function<void()>& yield = {}, std::int32_t threads = 1);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

// Rows of equal length as a grid, top row first.
struct OwnedGrid {
  Bytes cells;
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelGrid view() const { return PixelGrid::TopDown(cells, width, height, width); }
};
OwnedGrid GridOf(const std::vector<Bytes>& rows);

// An SPR file by hand, for damage the builder cannot make: the signature, `count`, the 2 ignored
// bytes, then `body` and `tail` as they stand (no palette is added).
Bytes HandMadeSpr(std::int16_t count, const Bytes& body, const Bytes& tail);

// A row in which no pair of neighbouring pixels comes back, so every dictionary lookup misses:
// each step takes the first value whose pair with the previous pixel is still unused.
Bytes RowWithoutRepeatedPairs(std::size_t width, unsigned start = 0);

// The image data section (minimum code size .. terminator) read back into its 9-bit codes.
struct CodeStream {
  std::uint8_t minimumCodeSize = 0;
  std::vector<std::size_t> blockSizes;
  std::vector<std::uint16_t> codes;
  std::size_t length = 0;  // bytes of the section, terminator included
};
CodeStream ReadCodes(std::span<const std::uint8_t> section);

}  // namespace pellmire::testing_support
