#include "export/bmp_writer.h"

#include <algorithm>
#include <span>

#include "export/little_endian.h"
#include "export/replacing_file.h"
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

// The one assembly of a BMP file, into whatever `append` writes to: the headers, the palette,
// the pixels, then zero bytes (index 0) for pixel data that falls short of the image, a piece at
// a time so that a short string of a large frame never needs one large buffer.
template <class Append>
void AssembleBmp(const SprHeader& header, const SprFrame& frame, std::uint32_t pixelSize, Append&& append) {
  append(BmpHeaders(header, frame, pixelSize));
  append(header.Palette);
  append(frame.Pixels);
  static const Bytes zeros(64 * 1024, 0);
  for (std::uint64_t left = pixelSize - frame.Pixels.size(); left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    if (!append(std::span(zeros).first(n))) return;
    left -= n;
  }
}

// Checked before anything is written: the 32-bit size fields must hold the file.
bool FitsBmp(const SprHeader& header, std::uint64_t pixelSize) {
  return kHeadersSize + header.Palette.size() + pixelSize <= 0xFFFFFFFFu;
}

constexpr const char* kTooLarge = "the frame is too large for a BMP file";

}  // namespace

std::optional<Bytes> BmpFileBytes(const SprHeader& header, const SprFrame& frame, std::string& why) {
  const std::uint64_t pixelSize = PixelDataSize(frame);
  if (!FitsBmp(header, pixelSize)) {
    why = kTooLarge;
    return std::nullopt;
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(kHeadersSize + header.Palette.size() + pixelSize));
  AssembleBmp(header, frame, static_cast<std::uint32_t>(pixelSize), [&out](std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  });
  return out;
}

WriteResult SaveFrameBmp(const SprHeader& header, const SprFrame& frame, const std::string& path) {
  const std::uint64_t pixelSize = PixelDataSize(frame);
  if (!FitsBmp(header, pixelSize)) return WriteResult::Failure(path, kTooLarge);
  ReplacingFile file(path);
  AssembleBmp(header, frame, static_cast<std::uint32_t>(pixelSize), [&file](std::span<const std::uint8_t> bytes) {
    file.Append(bytes);
    return file.ok();
  });
  return file.Commit();
}

}  // namespace pellmire
