// The 8-bit BMP writer: one frame as an uncompressed palettized Windows bitmap.
//
// No conversion happens: the in-memory palette already is a BMP colour table (blue, green, red,
// 0) and the pixel string already is BMP pixel data (bottom row first, rows padded to 4 bytes).
// Layout, all fields little-endian:
//   0   2  "BM"                 14  4  40 (BITMAPINFOHEADER)    30  4  0, uncompressed
//   2   4  file size            18  4  width (stored Width)     34  4  pixel data bytes N
//   6   4  0                    22  4  height, rows bottom-up   38  8  0, 0 pixels per metre
//   10  4  54 + palette bytes   26  2  1 plane; 28 2 8 bits     46  4  256 colours; 50 4 0
//   54  P  palette, then N bytes of pixels
#pragma once

#include <optional>
#include <string>

#include "codecs/byte_sink.h"
#include "sprite/spr_records.h"

namespace pellmire {

// Why the frame cannot be a BMP file (too large for BMP's 32-bit sizes), or "".
std::string BmpFileProblem(const SprHeader& header, const SprFrame& frame);

// Writes the file into `sink`, a piece at a time, so that a short pixel string of a large frame
// never needs one large buffer; the frame must have no BmpFileProblem. The width field holds the
// frame's stored Width, so a frame that has been drawn (Width widened to its stride) shows its
// padding columns. Pixel data shorter than a full image (stride x Height) is completed with zero
// bytes, index 0.
void WriteBmpFile(const SprHeader& header, const SprFrame& frame, const ByteSink& sink);

// The same file in memory; empty, with `why`, when the frame cannot be one.
std::optional<Bytes> BmpFileBytes(const SprHeader& header, const SprFrame& frame, std::string& why);

}  // namespace pellmire
