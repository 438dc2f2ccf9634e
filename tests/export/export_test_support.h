// Shared helpers of the export tests: sprites as the reader makes them, a scratch folder, files,
// and reading written GIF data back (the raw codes, and giflib's decoding).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/pixel_grid.h"
#include "sprite/spr_records.h"
#include "tools/spr_builder.h"

namespace pellmire::testing_support {

struct Sprite {
  SprHeader header;
  SprFrames frames;
};

// The sprite the reader makes of these frames with the ramp palette (every entry distinct).
Sprite LoadArt(const std::vector<tools::ArtFrame>& art);

// A frame as read from a file: the art is packed, written and read back.
SprFrame FrameAsRead(std::int16_t width, std::int16_t height, const Bytes& topFirstPixels);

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

// A GIF file as giflib's DGifSlurp reads it.
struct DecodedImage {
  int left = 0, top = 0, width = 0, height = 0;
  Bytes pixels;  // width x height indexes, top row first
  bool hasControl = false;
  int disposal = 0;
  int delay = 0;           // hundredths of a second
  int transparent = -1;    // transparent index, -1 when none
};
struct DecodedGif {
  std::string version;  // "GIF87a" / "GIF89a"
  int width = 0, height = 0;
  Bytes colors;  // 256 x (red, green, blue) of the global table
  std::optional<int> loopCount;  // from the NETSCAPE2.0 extension
  std::vector<DecodedImage> images;
};
// Empty with `error` set when giflib refuses the file.
std::optional<DecodedGif> DecodeGif(std::span<const std::uint8_t> file, std::string& error);

}  // namespace pellmire::testing_support
