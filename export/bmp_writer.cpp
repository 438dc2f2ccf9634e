#include "export/bmp_writer.h"

#include <algorithm>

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

}  // namespace

Bytes BmpFileBytes(const SprHeader& header, const SprFrame& frame) {
  const auto paletteSize = static_cast<std::uint32_t>(header.Palette.size());
  const std::uint64_t pixelSize = std::max<std::uint64_t>(frame.Pixels.size(), FullImageSize(frame));
  const auto n = static_cast<std::uint32_t>(pixelSize);

  Bytes out;
  out.reserve(kHeadersSize + paletteSize + n);
  out.push_back('B');
  out.push_back('M');
  Put32LE(out, kHeadersSize + paletteSize + n);  // file size
  Put32LE(out, 0);                               // the two reserved words
  Put32LE(out, kHeadersSize + paletteSize);      // pixel data offset
  Put32LE(out, 40);                              // information header size
  Put32LE(out, static_cast<std::uint32_t>(frame.Width));
  Put32LE(out, static_cast<std::uint32_t>(frame.Height));  // positive: rows run bottom-up
  Put16LE(out, 1);                                         // planes
  Put16LE(out, 8);                                         // bits per pixel
  Put32LE(out, 0);                                         // uncompressed
  Put32LE(out, n);                                         // image size
  Put32LE(out, 0);                                         // horizontal pixels per metre
  Put32LE(out, 0);                                         // vertical pixels per metre
  Put32LE(out, 256);                                       // colours used, whatever the palette holds
  Put32LE(out, 0);                                         // important colours
  out.insert(out.end(), header.Palette.begin(), header.Palette.end());
  out.insert(out.end(), frame.Pixels.begin(), frame.Pixels.end());
  out.resize(kHeadersSize + paletteSize + n, 0);
  return out;
}

WriteResult SaveFrameBmp(const SprHeader& header, const SprFrame& frame, const std::string& path) {
  // Checked before anything is written: the 32-bit size fields must hold the file.
  const std::uint64_t total = kHeadersSize + header.Palette.size() +
                              std::max<std::uint64_t>(frame.Pixels.size(), FullImageSize(frame));
  if (total > 0xFFFFFFFFu) return WriteResult::Failure(path, "the frame is too large for a BMP file");
  return ReplaceFileContents(path, BmpFileBytes(header, frame));
}

}  // namespace pellmire
