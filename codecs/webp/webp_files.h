// Lossless WebP files of frames, through libwebp: one frame as a still file, or frames in order
// as one animation (libwebp's animation encoder, which writes each frame as the part that changed
// and merges a frame identical to the one before into its time).
//
// A frame is its true width by its height (no padding columns), each pixel its palette colour,
// index 0 fully transparent unless opaque. The animation's canvas is the largest width by the
// largest height among the frames, each frame at its top-left corner on a transparent canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "codecs/animation_timing.h"
#include "codecs/byte_sink.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

inline constexpr std::int32_t kMaxWebpSide = 16383;

// Why the frame cannot be a still WebP (no palette, no pixels, a size WebP cannot hold), or "".
std::string StillWebpProblem(const SprHeader& header, const FrameShape& frame);

// The still file of one frame; empty, with `why`, when it cannot be one.
std::optional<Bytes> FrameWebpBytes(const SprHeader& header, const SprFrame& frame, bool opaque, std::string& why);

// Why elements 0 to count - 1 cannot be one animation, or "": found from the shapes before any
// frame is decoded or a file opened.
std::string WebpAnimationProblem(const SprHeader& header, const FrameSource& frames, std::int32_t count);

// Writes the animation of elements 0 to count - 1 into `sink` (all at once, at the end: libwebp
// assembles the file in memory) and returns "" or why it could not be made. Frames are turned
// into colours on up to `threads` threads and encoded in order; `yield` runs on the calling
// thread before each frame is encoded.
std::string WriteWebpAnimation(const SprHeader& header, const FrameSource& frames, std::int32_t count, bool opaque,
                               const AnimationTiming& timing, const std::function<void()>& yield, std::int32_t threads,
                               const ByteSink& sink);

}  // namespace pellmire
