#include "codecs/gif/gif_records.h"

#include <algorithm>
#include <bit>

#include "codecs/little_endian.h"

namespace pellmire {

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

void PutControlExtension(Bytes& out, std::uint8_t flags, std::uint16_t delay, std::uint8_t transparentIndex) {
  Put8(out, 0x21);
  Put8(out, 0xF9);
  Put8(out, 4);  // block size
  Put8(out, flags);
  Put16LE(out, delay);  // hundredths of a second
  Put8(out, transparentIndex);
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

void PutLoopExtension(Bytes& out, std::uint16_t repeats) {
  Put8(out, 0x21);
  Put8(out, 0xFF);
  Put8(out, 11);  // block size
  const char* id = "NETSCAPE2.0";
  out.insert(out.end(), id, id + 11);
  Put8(out, 3);     // sub-block size
  Put8(out, 1);     // sub-block identifier: loop count
  Put16LE(out, repeats);  // loop count: 0 means forever
  Put8(out, 0);     // block terminator
}

void PutLoopFor(Bytes& out, std::int32_t times) {
  if (times == 1) return;
  PutLoopExtension(out, static_cast<std::uint16_t>(times <= 0 ? 0 : std::min(times - 1, 0xFFFF)));
}

void PutScreenDescriptor(Bytes& out, std::uint16_t width, std::uint16_t height, const GifColorTable& table,
                         std::int32_t entries) {
  const int bits = static_cast<int>(std::bit_width(static_cast<unsigned>(std::clamp(entries, 2, 256)))) - 1;
  Put16LE(out, width);
  Put16LE(out, height);
  Put8(out, 0xF0 | static_cast<std::uint32_t>(bits - 1));  // global table of 2^bits entries, 8-bit colour
  Put8(out, 0);  // background colour index
  Put8(out, 0);  // pixel aspect ratio: none given
  out.insert(out.end(), table.begin(), table.begin() + 3 * (std::ptrdiff_t{1} << bits));
}

void PutImageDescriptorAt(Bytes& out, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                          std::uint16_t height) {
  Put8(out, 0x2C);
  Put16LE(out, left);
  Put16LE(out, top);
  Put16LE(out, width);
  Put16LE(out, height);
  Put8(out, 0);  // no local colour table, not interlaced
}

std::uint8_t GifControlFlags(bool disposeToBackground, bool transparent) {
  return static_cast<std::uint8_t>((disposeToBackground ? 2 : 1) << 2 | (transparent ? 1 : 0));
}

}  // namespace pellmire
