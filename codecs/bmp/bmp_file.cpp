#include "codecs/bmp/bmp_file.h"

#include <algorithm>
#include <span>

#include "codecs/little_endian.h"
#include "sprite/frame_unpack.h"

namespace pellmire {

namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40;

// Bytes of pixel data a decoder reads for the stated width and height.
std::uint64_t FullImageSize(const SprFrame& frame) {
  if (frame.Width <= 0 || frame.Height <= 0) return 0;
  return static_cast<std::uint64_t>(RowStride(frame.Width)) * static_cast<std::uint64_t>(frame.Height);
}

// The 54 bytes of the two headers, for `pixelSize` bytes of pixel data.
Bytes BmpHeaders(const SprHeader& header, const SprFrame& frame, std::uint32_t pixelSize) {
  const auto paletteSize = static_cast<std::uint32_t>(header.Palette.size());
  Bytes out;
  out.reserve(kHeadersSize);
  out.push_back('B');
  out.push_back('M');
  Put32LE(out, kHeadersSize + paletteSize + pixelSize);  // file size
  Put32LE(out, 0);                                       // the two reserved words
  Put32LE(out, kHeadersSize + paletteSize);              // pixel data offset
  Put32LE(out, 40);                                      // information header size
  Put32LE(out, static_cast<std::uint32_t>(frame.Width));
  Put32LE(out, static_cast<std::uint32_t>(frame.Height));  // positive: rows run bottom-up
  Put16LE(out, 1);                                         // planes
  Put16LE(out, 8);                                         // bits per pixel
  Put32LE(out, 0);                                         // uncompressed
  Put32LE(out, pixelSize);                                 // image size
  Put32LE(out, 0);                                         // horizontal pixels per metre
  Put32LE(out, 0);                                         // vertical pixels per metre
  Put32LE(out, 256);                                       // colours used, whatever the palette holds
  Put32LE(out, 0);                                         // important colours
  return out;
}

std::uint64_t PixelDataSize(const SprFrame& frame) {
  return std::max<std::uint64_t>(frame.Pixels.size(), FullImageSize(frame));
}

// Checked before anything is written: the 32-bit size fields must hold the file.
bool FitsBmp(const SprHeader& header, std::uint64_t pixelSize) {
  return kHeadersSize + header.Palette.size() + pixelSize <= 0xFFFFFFFFu;
}

constexpr const char* kTooLarge = "the frame is too large for a BMP file";

}  // namespace

std::string BmpFileProblem(const SprHeader& header, const SprFrame& frame) {
  return FitsBmp(header, PixelDataSize(frame)) ? "" : kTooLarge;
}

// The headers, the palette, the pixels, then zero bytes (index 0) for pixel data that falls short
// of the image.
void WriteBmpFile(const SprHeader& header, const SprFrame& frame, const ByteSink& sink) {
  const auto pixelSize = static_cast<std::uint32_t>(PixelDataSize(frame));
  sink(BmpHeaders(header, frame, pixelSize));
  sink(header.Palette);
  sink(frame.Pixels);
  static const Bytes zeros(64 * 1024, 0);
  for (std::uint64_t left = pixelSize - frame.Pixels.size(); left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    sink(std::span(zeros).first(n));
    left -= n;
  }
}

std::optional<Bytes> BmpFileBytes(const SprHeader& header, const SprFrame& frame, std::string& why) {
  why = BmpFileProblem(header, frame);
  if (!why.empty()) return std::nullopt;
  Bytes out;
  out.reserve(static_cast<std::size_t>(kHeadersSize + header.Palette.size() + PixelDataSize(frame)));
  WriteBmpFile(header, frame, AppendTo(out));
  return out;
}

}  // namespace pellmire
