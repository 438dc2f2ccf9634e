/*
 * Gives a frame's pixels as one block: its own in place, or an atlas's frame copied row by row
 * from the sheet. The result points into the frame or `scratch`, so reusing `scratch` for the next
 * frame overwrites it.
 */
#include "pack/decoded_input.h"

#include <cstring>

namespace pellmire::pack {

std::span<const std::uint8_t> FramePixels(const DecodedInput& input, const InputFrame& frame, Bytes& scratch) {
  if (!frame.part) return frame.pixels;
  const SheetPart& p = *frame.part;
  const InputFrame& sheet = input.sheet;
  const std::size_t bytesPerPixel = frame.truecolour ? 4 : 1;
  const std::size_t rowBytes = static_cast<std::size_t>(p.width) * bytesPerPixel;
  const auto at = [bytesPerPixel](std::int32_t x, std::int32_t y, std::int32_t width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
           bytesPerPixel;
  };
  const bool whole = p.atX == 0 && p.atY == 0 && p.width == frame.width && p.height == frame.height;
  // A part that covers its frame overwrites every byte, so only other frames need zeroing first.
  if (whole) {
    scratch.resize(rowBytes * static_cast<std::size_t>(p.height));
  } else {
    scratch.assign(
        static_cast<std::size_t>(PixelBytes(frame.width, frame.height, static_cast<std::int64_t>(bytesPerPixel))), 0);
  }
  // Nothing here checks bounds: the part must already lie inside both sheet and frame.
  for (std::int32_t y = 0; y < p.height; ++y) {
    std::memcpy(scratch.data() + at(p.atX, p.atY + y, frame.width),
                sheet.pixels.data() + at(p.fromX, p.fromY + y, sheet.width), rowBytes);
  }
  return scratch;
}

}  // namespace pellmire::pack
