/*
 * Turns SPR bytes into frames and frames into rows of palette indexes. LoadSprite refuses by size
 * and signature before the reader runs; callers then pass each frame through FrameFitsBudget,
 * allocate FrameImageSize and fill it with one FrameImageRow call per row.
 */
#include "imageformats/spr_image_source.h"

#include <algorithm>
#include <cstring>

#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"

namespace pellmire::imageformats {

namespace {

constexpr std::uint8_t kSignature[4] = {0x53, 0x50, 0x01, 0x02};

}  // namespace

bool HasSprSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 4 && std::equal(std::begin(kSignature), std::end(kSignature), head.begin());
}

// The one place the plugin calls the project's reader.
std::optional<LoadedSprite> LoadSprite(std::span<const std::uint8_t> file, std::string& why) {
  if (file.size() > kMaxFileBytes) {
    why = "The file is larger than the " + std::to_string(kMaxFileBytes) + " bytes this reader takes.";
    return std::nullopt;
  }
  if (!HasSprSignature(file)) {
    why = "The file does not start with the SPR signature.";
    return std::nullopt;
  }
  LoadedSprite sprite;
  MemorySprInput in(file);
  // The reader sizes every frame from its packed data and refuses a file over the budget before
  // any pixel is allocated.
  const OpenResult result = LoadSpr(in, sprite.header, sprite.frames, OpenLimits{kMaxDecodedBytes});
  if (result.outcome != OpenOutcome::Opened) {
    why = result.reason;
    return std::nullopt;
  }
  // Refused here so that a LoadedSprite has at least one frame.
  if (sprite.header.Count == 0) {
    why = "The file holds no frames.";
    return std::nullopt;
  }
  return sprite;
}

ImageSize FrameImageSize(const SprFrame& frame) {
  if (frame.Width <= 0 || frame.Height <= 0) return {1, 1};
  return {frame.Width, frame.Height};
}

bool FrameFitsBudget(const SprFrame& frame, std::string& why) {
  const ImageSize size = FrameImageSize(frame);
  // The product needs 64 bits: 65536 x 65536 is 2^32, which 32 bits cannot hold.
  if (std::int64_t{size.width} * size.height <= kMaxFramePixels) return true;
  why = "Frame " + std::to_string(frame.Number) + " is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
        " pixels, more than the " + std::to_string(kMaxFramePixels) + " this reader makes an image of.";
  return false;
}

void FrameImageRow(const SprFrame& frame, std::int32_t y, std::uint8_t* row) {
  const ImageSize size = FrameImageSize(frame);
  // Cleared first, so whatever the copy below does not reach stays index 0.
  std::memset(row, 0, static_cast<std::size_t>(size.width));
  if (frame.Width <= 0 || frame.Height <= 0) return;
  const std::int64_t stored = std::int64_t{frame.Height} - 1 - y;  // stored rows run bottom-up
  // With Width 5, Height 3 and 18 pixel bytes, the stride is 8: the top row (y = 0) is stored row
  // 2, starting at 16, so 2 bytes are copied and 3 stay 0.
  const std::int64_t start = stored * RowStride(frame.Width);
  const auto length = static_cast<std::int64_t>(frame.Pixels.size());
  if (start >= length) return;
  const std::int64_t n = std::min<std::int64_t>(frame.Width, length - start);
  std::memcpy(row, frame.Pixels.data() + start, static_cast<std::size_t>(n));
}

}  // namespace pellmire::imageformats
