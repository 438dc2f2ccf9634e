// The two headers of a BMP file, field by field as stored (the file header and the 40-byte
// information header, every field little-endian): what a decoder reads but does not show. The
// tests and the writers' fuzz target compare a written file's headers with those of an 8-bit
// uncompressed image in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

namespace pellmire::tools {

struct BmpHeaders {
  std::uint8_t magic[2] = {0, 0};  // "BM"
  std::uint32_t fileSize = 0;
  std::uint32_t reserved = 0;     // the two reserved words
  std::uint32_t pixelOffset = 0;  // where the pixel data starts
  std::uint32_t infoSize = 0;     // of the information header
  std::int32_t width = 0;
  std::int32_t height = 0;        // positive: rows run bottom-up
  std::uint16_t planes = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;    // bytes of pixel data
  std::int32_t xPixelsPerMetre = 0;
  std::int32_t yPixelsPerMetre = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;
  bool operator==(const BmpHeaders&) const = default;
};

// The headers of `file`; nothing when it is shorter than their 54 bytes.
std::optional<BmpHeaders> ReadBmpHeaders(std::span<const std::uint8_t> file);

// The headers of an uncompressed image of 8 bits per pixel with 256 colours, `paletteBytes` of
// colour table and `imageSize` bytes of pixel data after them.
BmpHeaders IndexedBmpHeaders(std::int32_t width, std::int32_t height, std::uint32_t paletteBytes, std::uint32_t imageSize);

// Every field by name, so that a failed comparison shows which one differs.
std::ostream& operator<<(std::ostream& out, const BmpHeaders& h);

}  // namespace pellmire::tools
