/*
 * Checks that a sprite can become a GIF, then assembles the file from header records, image
 * descriptors and encoded pixels. An animation takes two steps: PlanGifAnimation settles the
 * colour table, the screen and the image sizes, and WriteGifAnimation relies on that plan without
 * checking sizes again, so both must be given the same frames. Failures come back as text, and the
 * caller's encoder state carries its image count through the images made.
 */
#include "codecs/gif/gif_files.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "codecs/gif/gif_in_order.h"
#include "sprite/frame_rows.h"

namespace pellmire {

namespace {

// The largest side that survives SizeOf's cast to 16 bits: 65535 fits, while 65536 would wrap to
// 0.
constexpr std::int32_t kMaxGifSide = 0xFFFF;

// The image a frame becomes, or why it cannot be one: GIF sizes are 16-bit and unsigned.
std::optional<GifImageSize> SizeOf(const FrameShape& frame, std::string& why) {
  const std::int32_t w = frame.stride;
  const std::int32_t h = frame.height;
  if (w < 0 || h < 0) {
    why = "frame " + std::to_string(frame.number) + " has a negative size";
    return std::nullopt;
  }
  if (w > kMaxGifSide || h > kMaxGifSide) {
    why = "frame " + std::to_string(frame.number) + " is " + std::to_string(w) + " x " + std::to_string(h) +
          " pixels, larger than a GIF image can be";
    return std::nullopt;
  }
  return GifImageSize{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

std::string NoPaletteReason(const SprHeader& header) {
  return "the sprite has no palette (" + std::to_string(header.Palette.size()) + " bytes instead of 1024)";
}

void PutImage(GifEncoderState& gif, const SprFrame& frame, GifImageSize size, Bytes& out) {
  PutImageDescriptor(out, size.width, size.height);
  gif.EncodeImage(BuildPixelGrid(frame, size.width), size.width, size.height, out);
}

}  // namespace

std::string StillGifProblem(const SprHeader& header, const FrameShape& frame) {
  if (!PaletteRgbTable(header.Palette)) return NoPaletteReason(header);
  std::string why;
  // The size itself is not needed here: SizeOf writes `why` only when it refuses the frame, so an
  // empty string means it fits.
  SizeOf(frame, why);
  return why;
}

std::optional<Bytes> FrameGifBytes(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                                   bool transparent, std::string& why) {
  const auto table = PaletteRgbTable(header.Palette);
  if (!table) {
    why = NoPaletteReason(header);
    return std::nullopt;
  }
  const auto size = SizeOf(ShapeOf(frame), why);
  if (!size) return std::nullopt;
  Bytes out;
  PutGifSignature(out, transparent);
  PutScreenDescriptor(out, size->width, size->height, *table);
  // The control extension belongs to GIF89a, so the flag that adds it also chose the signature
  // above.
  if (transparent) PutControlExtension(out, kGifFlagsTransparent, 0);
  PutImage(gif, frame, *size, out);
  PutTrailer(out);
  return out;
}

std::optional<GifAnimationPlan> PlanGifAnimation(const SprHeader& header, const FrameSource& frames,
                                                 std::int32_t count, std::string& why) {
  const auto table = PaletteRgbTable(header.Palette);
  if (!table) {
    why = NoPaletteReason(header);
    return std::nullopt;
  }
  const std::int32_t n = std::max(count, 0);
  // Checked before the loop, so Shape is asked only for elements below Size(). A negative count
  // has become 0 and gives a plan without images.
  if (n > frames.Size()) {
    why = "there are " + std::to_string(frames.Size()) + " frames, not " + std::to_string(n);
    return std::nullopt;
  }
  // Every image must fit the logical screen, which is written before the first frame.
  GifAnimationPlan plan;
  plan.table = *table;
  plan.sizes.reserve(static_cast<std::size_t>(n));
  for (std::int32_t f = 0; f < n; ++f) {
    const auto size = SizeOf(frames.Shape(f), why);
    if (!size) return std::nullopt;
    // Width and height grow separately: frames of 10 x 40 and 30 x 20 need a screen of 30 x 40,
    // which neither frame has.
    plan.screen.width = std::max(plan.screen.width, size->width);
    plan.screen.height = std::max(plan.screen.height, size->height);
    plan.sizes.push_back(*size);
  }
  return plan;
}

std::string WriteGifAnimation(GifEncoderState& gif, const GifAnimationPlan& plan, const FrameSource& frames,
                              bool transparent, const std::function<void()>& yield, std::int32_t threads,
                              const ByteSink& sink, const AnimationTiming& timing) {
  Bytes out;
  PutGifSignature(out, true);
  PutScreenDescriptor(out, plan.screen.width, plan.screen.height, plan.table);
  PutLoopFor(out, timing.loop);
  sink(out);
  const std::uint8_t flags = transparent ? kGifFlagsTransparent : kGifFlagsOpaque;
  std::int64_t pixels = 0, largest = 0;
  for (const GifImageSize& s : plan.sizes) {
    // Widened before multiplying, because 65535 x 65535 is 4294836225, more than a 32-bit int
    // holds.
    pixels += std::int64_t{s.width} * s.height;
    largest = std::max(largest, std::int64_t{s.width} * s.height);
  }
  std::string why;
  // The maker may run on other threads, so it writes only to its own piece and state; the shared
  // `why` and the sink are left to the taker.
  MakeGifInOrder(
      gif, static_cast<std::int32_t>(plan.sizes.size()), ThreadsFor(pixels, largest, threads),
      [&plan, &frames, &timing, flags](GifEncoderState& state, std::int32_t f, Piece& piece) {
        const GifImageSize size = plan.sizes[static_cast<std::size_t>(f)];
        // `counted` is set inside the callback, after encoding, so a frame that could not be had
        // does not move the image count on.
        piece.why = frames.With(f, [&](const SprFrame& frame) {
          PutControlExtension(piece.bytes, flags, static_cast<std::uint16_t>(std::clamp(FrameDelayCs(timing, f), 0, kMaxDelay)));
          PutImage(state, frame, size, piece.bytes);
          piece.counted = true;
        });
        piece.ok = piece.why.empty();
      },
      [&](std::int32_t, Piece& piece) {
        if (yield) yield();
        if (!piece.ok) {
          why = piece.why;
          return false;
        }
        sink(piece.bytes);
        return true;
      });
  // A failed animation ends without a trailer, and what the sink has already received stays there;
  // discarding it is up to the caller.
  if (!why.empty()) return why;
  // The buffer still holds the header already sent, which would otherwise go out a second time.
  out.clear();
  PutTrailer(out);
  sink(out);
  return {};
}

std::optional<Bytes> AnimatedGifBytes(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames,
                                      std::int32_t count, bool transparent, std::int32_t threads, std::string& why) {
  const auto plan = PlanGifAnimation(header, frames, count, why);
  if (!plan) return std::nullopt;
  Bytes out;
  // The empty function means no yield between frames. On failure the partial bytes in `out` are
  // dropped with it.
  why = WriteGifAnimation(gif, *plan, frames, transparent, {}, threads, AppendTo(out));
  if (!why.empty()) return std::nullopt;
  return out;
}

}  // namespace pellmire
