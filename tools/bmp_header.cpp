/*
 * Converts between the raw bytes of a BMP's start and a BmpHeaders value, and builds the value
 * expected of an 8-bit image. Reading checks the length once, then picks each field from its fixed
 * offset through two little-endian helpers. Nothing judges the values read; callers compare them
 * with the built ones.
 */
#include "tools/bmp_header.h"

namespace pellmire::tools {

namespace {

// Does no bounds check: at + 3 must lie inside `b`.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit an int.
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

std::optional<BmpHeaders> ReadBmpHeaders(std::span<const std::uint8_t> file) {
  // The last field read covers bytes 50 to 53, so this one check covers every read below.
  if (file.size() < 54) return std::nullopt;
  BmpHeaders h;
  h.magic[0] = file[0];
  h.magic[1] = file[1];
  h.fileSize = U32(file, 2);
  h.reserved = U32(file, 6);
  h.pixelOffset = U32(file, 10);
  h.infoSize = U32(file, 14);
  h.width = static_cast<std::int32_t>(U32(file, 18));
  // The cast keeps the sign: stored FF FF FF FF becomes -1.
  h.height = static_cast<std::int32_t>(U32(file, 22));
  h.planes = U16(file, 26);
  h.bitsPerPixel = U16(file, 28);
  h.compression = U32(file, 30);
  h.imageSize = U32(file, 34);
  h.xPixelsPerMetre = static_cast<std::int32_t>(U32(file, 38));
  h.yPixelsPerMetre = static_cast<std::int32_t>(U32(file, 42));
  h.colorsUsed = U32(file, 46);
  h.colorsImportant = U32(file, 50);
  return h;
}

BmpHeaders IndexedBmpHeaders(std::int32_t width, std::int32_t height, std::uint32_t paletteBytes, std::uint32_t imageSize) {
  BmpHeaders h;
  h.magic[0] = 'B';
  h.magic[1] = 'M';
  // With a 1,024-byte palette, 54 + 1,024 = 1,078.
  h.pixelOffset = 54 + paletteBytes;
  h.fileSize = h.pixelOffset + imageSize;
  h.infoSize = 40;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bitsPerPixel = 8;
  // Fields not set here, such as compression and pixels per metre, stay zero and count in
  // comparisons.
  h.imageSize = imageSize;
  h.colorsUsed = 256;
  return h;
}

std::ostream& operator<<(std::ostream& out, const BmpHeaders& h) {
  return out << "{magic " << static_cast<char>(h.magic[0]) << static_cast<char>(h.magic[1]) << ", file size " << h.fileSize
             << ", reserved " << h.reserved << ", pixel offset " << h.pixelOffset << ", info size " << h.infoSize << ", "
             << h.width << " x " << h.height << ", planes " << h.planes << ", bits " << h.bitsPerPixel << ", compression "
             << h.compression << ", image size " << h.imageSize << ", pixels per metre " << h.xPixelsPerMetre << " x "
             << h.yPixelsPerMetre << ", colours used " << h.colorsUsed << ", important " << h.colorsImportant << "}";
}

}  // namespace pellmire::tools
