#include "export/gif_records.h"

#include <algorithm>

#include "export/little_endian.h"
#include "sprite/frame_unpack.h"

namespace pellmire {

std::optional<GifColorTable> FillColorTable(std::span<const std::uint8_t> palette) {
  if (palette.size() < 1024) return std::nullopt;
  GifColorTable table{};
  for (std::size_t i = 0; i < 256; ++i) {
    table[3 * i] = palette[4 * i + 2];
    table[3 * i + 1] = palette[4 * i + 1];
    table[3 * i + 2] = palette[4 * i];
  }
  return table;
}

std::int32_t FrameStride(const SprFrame& frame) {
  return static_cast<std::int32_t>(
      CoveringWidth(frame.Width, frame.Height, static_cast<std::int64_t>(frame.Pixels.size())));
}

PixelGrid BuildPixelGrid(const SprFrame& frame, std::int32_t width) {
  const std::int32_t w = std::max(width, 0);
  const std::int32_t h = std::max(frame.Height, 0);
  // Bottom-up storage read top first: row k starts at (h - 1 - k) * w.
  return {frame.Pixels, w, h, static_cast<std::int64_t>(h - 1) * w, -std::int64_t{w}};
}

void PutGifSignature(Bytes& out, bool gif89a) {
  const char* sig = gif89a ? "GIF89a" : "GIF87a";
  out.insert(out.end(), sig, sig + 6);
}

void PutScreenDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height, const GifColorTable& table) {
  Put16LE(out, width);
  Put16LE(out, height);
  Put8(out, 0xF7);  // global colour table, 8 bits of colour resolution, unsorted, 2^(7+1) entries
  Put8(out, 0);     // background colour index
  Put8(out, 0);     // pixel aspect ratio: none given
  out.insert(out.end(), table.begin(), table.end());
}

void PutControlExtension(Bytes& out, std::uint8_t flags, std::uint16_t delay) {
  Put8(out, 0x21);
  Put8(out, 0xF9);
  Put8(out, 4);  // block size
  Put8(out, flags);
  Put16LE(out, delay);  // hundredths of a second
  Put8(out, 0);         // transparent colour index
  Put8(out, 0);         // block terminator
}

void PutImageDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height) {
  Put8(out, 0x2C);
  Put16LE(out, 0);  // left
  Put16LE(out, 0);  // top
  Put16LE(out, width);
  Put16LE(out, height);
  // No local colour table, not interlaced. The local-table size bits hold 7 although no table
  // follows: decoders ignore them without the table flag, and the files keep their known bytes.
  Put8(out, 0x07);
}

void PutLoopExtension(Bytes& out) {
  Put8(out, 0x21);
  Put8(out, 0xFF);
  Put8(out, 11);  // block size
  const char* id = "NETSCAPE2.0";
  out.insert(out.end(), id, id + 11);
  Put8(out, 3);     // sub-block size
  Put8(out, 1);     // sub-block identifier: loop count
  Put16LE(out, 0);  // loop count: 0 means forever
  Put8(out, 0);     // block terminator
}

}  // namespace pellmire
