/*
 * Builds GIF files from sprite frames, either one frame as a still or several as a looping
 * animation. Both writers check the palette and the frame sizes before they open the target, so a
 * refused frame leaves the disk alone. The animation is planned in full first, because its screen
 * size precedes the images; the frames are then encoded, possibly on several threads, and reach
 * the sink in frame order. The bytes go through a ReplacingFile, and returning without Commit
 * drops its temporary file and leaves the target as it was.
 */
#include "export/gif_writer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "export/frame_parallel.h"
#include "export/frame_source.h"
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
std::optional<ImageSize> SizeOf(const FrameShape& frame, std::string& why) {
  const std::int32_t w = frame.stride;
  const std::int32_t h = frame.height;
  // Zero passes: only negative sizes are refused here.
  if (w < 0 || h < 0) {
    why = "frame " + std::to_string(frame.number) + " has a negative size";
    return std::nullopt;
  }
  // 65535 is the last size accepted. Without this test the casts below would wrap, turning 65536
  // into 0.
  if (w > kMaxGifSide || h > kMaxGifSide) {
    why = "frame " + std::to_string(frame.number) + " is " + std::to_string(w) + " x " + std::to_string(h) +
          " pixels, larger than a GIF image can be";
    return std::nullopt;
  }
  return ImageSize{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

std::optional<ImageSize> SizeOf(const SprFrame& frame, std::string& why) { return SizeOf(ShapeOf(frame), why); }

std::string NoPaletteReason(const SprHeader& header) {
  return "the sprite has no palette (" + std::to_string(header.Palette.size()) + " bytes instead of 1024)";
}

// `size` must be what SizeOf gave for this same frame: the descriptor, the pixel grid and the
// encoder all have to agree on one width.
void PutImage(GifEncoderState& gif, const SprFrame& frame, ImageSize size, Bytes& out) {
  PutImageDescriptor(out, size.width, size.height);
  gif.EncodeImage(BuildPixelGrid(frame, size.width), size.width, size.height, out);
}

}  // namespace

WriteResult SaveFrameGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                         bool transparent) {
  std::string why;
  // FrameGifBytes repeats these two checks; making them here as well keeps a frame that cannot be
  // a GIF from creating a temporary file.
  if (!FillColorTable(header.Palette)) return WriteResult::Failure(path, NoPaletteReason(header));
  if (!SizeOf(frame, why)) return WriteResult::Failure(path, why);
  ReplacingFile file(path);
  // A file that could not be opened ends here, before `gif` is used. Commit on such a file only
  // returns the stored reason.
  if (!file.ok()) return file.Commit();
  const auto bytes = FrameGifBytes(gif, header, frame, transparent, why);
  if (!bytes) return WriteResult::Failure(path, why);
  file.Append(*bytes);
  return file.Commit();
}

std::optional<Bytes> FrameGifBytes(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                                   bool transparent, std::string& why) {
  const auto table = FillColorTable(header.Palette);
  if (!table) {
    why = NoPaletteReason(header);
    return std::nullopt;
  }
  const auto size = SizeOf(frame, why);
  if (!size) return std::nullopt;
  Bytes out;
  PutGifSignature(out, transparent);
  PutScreenDescriptor(out, size->width, size->height, *table);
  // Control extensions came with GIF89a, so this follows the same flag that chose the signature
  // above.
  if (transparent) PutControlExtension(out, kGifFlagsTransparent, 0);
  PutImage(gif, frame, *size, out);
  PutTrailer(out);
  return out;
}

namespace {

// Receives an animation's bytes in order; false when they cannot be kept.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// What an animation needs of each frame, taken once before any yield.
struct AnimationPlan {
  GifColorTable table{};
  ImageSize screen;
  // One entry for each frame to write, so its length is also the animation's frame count.
  std::vector<ImageSize> sizes;
};

std::optional<AnimationPlan> PlanAnimation(const SprHeader& header, const FrameSource& frames, std::int32_t count,
                                           std::string& why) {
  const auto table = FillColorTable(header.Palette);
  if (!table) {
    why = NoPaletteReason(header);
    return std::nullopt;
  }
  // A negative count is planned as no frames, which gives an animation of header and trailer on a
  // 0 x 0 screen.
  const std::int32_t n = std::max(count, 0);
  // Asking for too many frames fails the whole animation instead of shortening it, and keeps every
  // index passed to Shape below in range.
  if (n > frames.Size()) {
    why = "there are " + std::to_string(frames.Size()) + " frames, not " + std::to_string(n);
    return std::nullopt;
  }
  // Every image must fit the logical screen, which is written before the first frame.
  AnimationPlan plan;
  plan.table = *table;
  plan.sizes.reserve(static_cast<std::size_t>(n));
  for (std::int32_t f = 0; f < n; ++f) {
    const auto size = SizeOf(frames.Shape(f), why);
    if (!size) return std::nullopt;
    // Width and height grow separately, so they may come from different frames: 40 x 10 and 20 x
    // 30 give a 40 x 30 screen.
    plan.screen.width = std::max(plan.screen.width, size->width);
    plan.screen.height = std::max(plan.screen.height, size->height);
    plan.sizes.push_back(*size);
  }
  return plan;
}

// "" when every byte went to the sink; else why not.
std::string EmitAnimation(GifEncoderState& gif, const AnimationPlan& plan, const FrameSource& frames,
                          bool transparent, const std::function<void()>& yield, std::int32_t threads,
                          const ByteSink& sink) {
  Bytes out;
  // GIF89a even when opaque, since the loop and control extensions need it.
  PutGifSignature(out, true);
  PutScreenDescriptor(out, plan.screen.width, plan.screen.height, plan.table);
  PutLoopExtension(out);
  if (!sink(out)) return "write failed";
  const std::uint8_t flags = transparent ? kGifFlagsTransparent : kGifFlagsOpaque;
  std::int64_t pixels = 0, largest = 0;
  for (const ImageSize& s : plan.sizes) {
    // Widened before multiplying: a single 65535 x 65535 image has 4294836225 pixels, more than 32
    // signed bits hold.
    pixels += std::int64_t{s.width} * s.height;
    largest = std::max(largest, std::int64_t{s.width} * s.height);
  }
  std::string why;
  MakeInOrder(
      gif, static_cast<std::int32_t>(plan.sizes.size()), ThreadsFor(pixels, largest, threads),
      [&plan, &frames, flags](GifEncoderState& state, std::int32_t f, FramePiece& piece) {
        // The size comes from the plan, not from the frame again, because the screen already
        // written was measured from the plan.
        const ImageSize size = plan.sizes[static_cast<std::size_t>(f)];
        // This may run off the calling thread, so it writes only to its own piece and to the
        // `state` it is handed, never to `gif`. With answers "" on success, which is what sets
        // `ok` below.
        piece.why = frames.With(f, [&](const SprFrame& frame) {
          PutControlExtension(piece.bytes, flags, kAnimationDelay);
          PutImageDescriptor(piece.bytes, size.width, size.height);
          state.EncodeImage(BuildPixelGrid(frame, size.width), size.width, size.height, piece.bytes);
          piece.encoded = true;
        });
        piece.ok = piece.why.empty();
      },
      [&](std::int32_t, FramePiece& piece) {
        // Runs ahead of the checks, so a frame that failed still gets its yield.
        if (yield) yield();
        if (!piece.ok) {
          // Never empty here, as `ok` is false only when the piece has a reason. The test after
          // MakeInOrder relies on that to leave out the trailer.
          why = piece.why;
          return false;
        }
        if (!sink(piece.bytes)) {
          why = "write failed";
          return false;
        }
        return true;
      });
  if (!why.empty()) return why;
  // `out` still holds the header, which would otherwise be sent a second time.
  out.clear();
  PutTrailer(out);
  return sink(out) ? "" : "write failed";
}

}  // namespace

WriteResult SaveAnimatedGif(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                            const std::string& path, std::int32_t count, bool transparent,
                            const std::function<void()>& yield, std::int32_t threads) {
  // The MemoryFrames temporary lives until this call returns, which covers all the encoding.
  return SaveAnimatedGif(gif, header, MemoryFrames(frames), path, count, transparent, yield, threads);
}

WriteResult SaveAnimatedGif(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames,
                            const std::string& path, std::int32_t count, bool transparent,
                            const std::function<void()>& yield, std::int32_t threads) {
  std::string why;
  const auto plan = PlanAnimation(header, frames, count, why);
  if (!plan) return WriteResult::Failure(path, why);
  ReplacingFile file(path);
  if (!file.ok()) return file.Commit();
  // A failed write sticks in the file and is reported by Commit; the frames are still encoded,
  // so the image count moves on the same whether the disk took them or not.
  why = EmitAnimation(gif, *plan, frames, transparent, yield, threads, [&file](std::span<const std::uint8_t> bytes) {
    file.Append(bytes);
    // Always true, so EmitAnimation's "write failed" cannot come from this sink; a reason it
    // returns here is a frame's.
    return true;
  });
  if (!why.empty()) return WriteResult::Failure(path, why);  // the file is not put in place
  return file.Commit();
}

}  // namespace pellmire
