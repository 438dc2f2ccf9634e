// Whole GIF files as bytes: one frame as a still GIF, or frames in order as one looping GIF89a
// animation.
//
// Still file: "GIF89a" (index 0 transparent) or "GIF87a", screen descriptor and colour table,
// the control extension (GIF89a only), the image descriptor, the image data, the trailer 3B.
// Animation: "GIF89a", screen descriptor and colour table, the loop extension, then per frame a
// control extension (delay one second unless timed otherwise), an image descriptor at 0, 0 and
// the image data; 3B.
//
// The image is the frame's working width wide (FrameStride), so it carries the frame's row
// padding as index 0 at its right end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codecs/animation_timing.h"
#include "codecs/byte_sink.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/gif/gif_records.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

// Why the frame cannot be a still GIF (no palette, a size GIF cannot hold), or "". Checked before
// a file is opened or anything is encoded.
std::string StillGifProblem(const SprHeader& header, const FrameShape& frame);

// The still file of one frame; empty, with `why`, when the frame cannot be one.
std::optional<Bytes> FrameGifBytes(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                                   bool transparent, std::string& why);

struct GifImageSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// What an animation needs of its frames, taken before any frame is encoded: the colour table,
// the logical screen (the largest working width by the largest height among the frames) and each
// frame's image size.
struct GifAnimationPlan {
  GifColorTable table{};
  GifImageSize screen;
  std::vector<GifImageSize> sizes;
};

// The plan of an animation of elements 0 to count - 1; empty, with `why`, when the sprite has no
// palette, fewer frames, or a frame GIF cannot hold.
std::optional<GifAnimationPlan> PlanGifAnimation(const SprHeader& header, const FrameSource& frames,
                                                 std::int32_t count, std::string& why);

// Writes the planned animation into `sink` and returns "" or why a frame could not be had.
// `yield`, when set, runs on the calling thread before every frame is handed to the sink: the
// viewer lets waiting events run there.
//
// With `threads` above 1 the frames are encoded side by side on other threads and written in
// order; the bytes, and the image count `gif` ends with, are those of encoding them one by one.
// `timing` sets each frame's delay and the loop count (its default: one second, forever).
std::string WriteGifAnimation(GifEncoderState& gif, const GifAnimationPlan& plan, const FrameSource& frames,
                              bool transparent, const std::function<void()>& yield, std::int32_t threads,
                              const ByteSink& sink, const AnimationTiming& timing = {});

// The whole animation of elements 0 to count - 1 in memory; empty, with `why`, when it cannot be
// made.
std::optional<Bytes> AnimatedGifBytes(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames,
                                      std::int32_t count, bool transparent, std::int32_t threads, std::string& why);

}  // namespace pellmire
