#include "export/gif_writer.h"

#include <algorithm>
#include <optional>

#include "export/gif_records.h"
#include "export/replacing_file.h"

namespace pellmire {

namespace {

constexpr std::int32_t kMaxGifSide = 0xFFFF;

struct ImageSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The image a frame becomes, or why it cannot be one: GIF sizes are 16-bit and unsigned.
std::optional<ImageSize> SizeOf(const SprFrame& frame, std::string& why) {
  const std::int32_t w = FrameStride(frame);
  const std::int32_t h = frame.Height;
  if (w < 0 || h < 0) {
    why = "frame " + std::to_string(frame.Number) + " has a negative size";
    return std::nullopt;
  }
  if (w > kMaxGifSide || h > kMaxGifSide) {
    why = "frame " + std::to_string(frame.Number) + " is " + std::to_string(w) + " x " + std::to_string(h) +
          " pixels, larger than a GIF image can be";
    return std::nullopt;
  }
  return ImageSize{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

std::string NoPaletteReason(const SprHeader& header) {
  return "the sprite has no palette (" + std::to_string(header.Palette.size()) + " bytes instead of 1024)";
}

void PutImage(GifEncoderState& gif, const SprFrame& frame, ImageSize size, Bytes& out) {
  PutImageDescriptor(out, size.width, size.height);
  gif.EncodeImage(BuildPixelGrid(frame, size.width), size.width, size.height, out);
}

}  // namespace

WriteResult SaveFrameGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                         bool transparent) {
  const auto table = FillColorTable(header.Palette);
  if (!table) return WriteResult::Failure(path, NoPaletteReason(header));
  std::string why;
  const auto size = SizeOf(frame, why);
  if (!size) return WriteResult::Failure(path, why);

  ReplacingFile file(path);
  if (!file.ok()) return file.Commit();
  Bytes out;
  PutGifSignature(out, transparent);
  PutScreenDescriptor(out, size->width, size->height, *table);
  if (transparent) PutControlExtension(out, kGifFlagsTransparent, 0);
  PutImage(gif, frame, *size, out);
  PutTrailer(out);
  file.Append(out);
  return file.Commit();
}

WriteResult SaveAnimatedGif(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                            const std::string& path, std::int32_t count, bool transparent,
                            const std::function<void()>& yield) {
  const auto table = FillColorTable(header.Palette);
  if (!table) return WriteResult::Failure(path, NoPaletteReason(header));
  const std::int32_t n = std::max(count, 0);
  if (static_cast<std::size_t>(n) > frames.size()) {
    return WriteResult::Failure(path, "there are " + std::to_string(frames.size()) + " frames, not " +
                                          std::to_string(n));
  }
  // Every image must fit the logical screen, which is written before the first frame.
  ImageSize screen;
  std::string why;
  for (std::int32_t f = 0; f < n; ++f) {
    const auto size = SizeOf(frames[static_cast<std::size_t>(f)], why);
    if (!size) return WriteResult::Failure(path, why);
    screen.width = std::max(screen.width, size->width);
    screen.height = std::max(screen.height, size->height);
  }

  ReplacingFile file(path);
  if (!file.ok()) return file.Commit();
  Bytes out;
  PutGifSignature(out, true);
  PutScreenDescriptor(out, screen.width, screen.height, *table);
  PutLoopExtension(out);
  const std::uint8_t flags = transparent ? kGifFlagsTransparent : kGifFlagsOpaque;
  for (std::int32_t f = 0; f < n; ++f) {
    if (yield) yield();
    // Read after the yield: drawing may have widened the stored Width meanwhile, which leaves
    // the working width as it was.
    const SprFrame& frame = frames[static_cast<std::size_t>(f)];
    const auto size = SizeOf(frame, why);
    if (!size) return WriteResult::Failure(path, why);
    PutControlExtension(out, flags, kAnimationDelay);
    PutImage(gif, frame, *size, out);
    file.Append(out);
    out.clear();
  }
  PutTrailer(out);
  file.Append(out);
  return file.Commit();
}

}  // namespace pellmire
