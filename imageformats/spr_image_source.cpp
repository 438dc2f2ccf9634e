#include "imageformats/spr_image_source.h"

#include <algorithm>
#include <cstring>

#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"

namespace pellmire::imageformats {

namespace {

constexpr std::uint8_t kSignature[4] = {0x53, 0x50, 0x01, 0x02};

// The bytes the frames of a file decode to, counted from the packed data without decoding it.
// A damaged record ends the count: the reading that follows says what is wrong with it.
std::uint64_t DecodedBytes(std::span<const std::uint8_t> file) {
  MemorySprInput in(file);
  std::uint64_t total = 0;
  try {
    const SprHeader header = ReadSprHeader(in, {});
    for (std::int32_t k = 0; k < header.Count && total <= kMaxDecodedBytes; ++k) {
      const std::int16_t width = in.ReadInt16("a frame");
      in.ReadInt16("a frame");  // the height plays no part in unpacking
      const std::int16_t packedSize = in.ReadInt16("a frame");
      if (width <= 0 || packedSize < 0) {
        if (packedSize > 0) in.ReadBytes(static_cast<std::uint64_t>(packedSize), "a frame");
        continue;
      }
      const auto decoded = static_cast<std::uint64_t>(DecodedLength(in.ReadBytes(static_cast<std::uint64_t>(packedSize), "a frame")));
      const auto rows = (decoded + static_cast<std::uint64_t>(width) - 1) / static_cast<std::uint64_t>(width);
      total += rows * static_cast<std::uint64_t>(RowStride(width));
    }
  } catch (const SprDamaged&) {
  }
  return total;
}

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
  if (const std::uint64_t decoded = DecodedBytes(file); decoded > kMaxDecodedBytes) {
    why = "The frames decode to more than the " + std::to_string(kMaxDecodedBytes) + " bytes this reader holds.";
    return std::nullopt;
  }
  LoadedSprite sprite;
  std::string warning;
  MemorySprInput in(file);
  if (LoadSpr(in, sprite.header, sprite.frames, [&](const Warning& w) { warning = w.text; }) != OpenOutcome::Opened) {
    // The reader's text is the open error's two lines; the second says what is wrong.
    const auto newline = warning.find('\n');
    why = newline == std::string::npos ? warning : warning.substr(newline + 1);
    return std::nullopt;
  }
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
  if (std::int64_t{size.width} * size.height <= kMaxFramePixels) return true;
  why = "Frame " + std::to_string(frame.Number) + " is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
        " pixels, more than the " + std::to_string(kMaxFramePixels) + " this reader makes an image of.";
  return false;
}

void FrameImageRow(const SprFrame& frame, std::int32_t y, std::uint8_t* row) {
  const ImageSize size = FrameImageSize(frame);
  std::memset(row, 0, static_cast<std::size_t>(size.width));
  if (frame.Width <= 0 || frame.Height <= 0) return;
  const std::int64_t stored = std::int64_t{frame.Height} - 1 - y;  // stored rows run bottom-up
  const std::int64_t start = stored * RowStride(frame.Width);
  const auto length = static_cast<std::int64_t>(frame.Pixels.size());
  if (start >= length) return;
  const std::int64_t n = std::min<std::int64_t>(frame.Width, length - start);
  std::memcpy(row, frame.Pixels.data() + start, static_cast<std::size_t>(n));
}

}  // namespace pellmire::imageformats
