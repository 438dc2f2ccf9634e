// The compact GIF forms: the same pictures as the files of gif_files.h, written small.
//
// Still file: the plain file's records, but the colour table only as long as the frame's highest
// index needs (a power of two, at least 2 entries; indexes never renumbered, so index 0 stays the
// transparent one), and the image data in standard variable-width LZW (compact_lzw.h).
// Animation: the same, the table as long as the highest index of any frame needs, each frame
// after the first as the rectangle that changed (gif_frame_diff.h), the delays and loop count of
// its timing. A sprite whose logical screen is far larger than its largest frame (frames of very
// different shapes) has each frame cropped to its own coloured pixels and disposed to the
// background instead, so that no picture of the whole screen is ever held.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "codecs/animation_timing.h"
#include "codecs/byte_sink.h"
#include "codecs/gif/gif_files.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

// The compact still file of one frame; empty, with `why`, when the frame cannot be one (the
// reasons of StillGifProblem).
std::optional<Bytes> CompactFrameGifBytes(const SprHeader& header, const SprFrame& frame, bool transparent,
                                          std::string& why);

// Writes the planned animation, compact, into `sink`; "" or why a frame could not be had. Frames
// are made side by side on up to `threads` threads, the bytes the same for any count; `yield` as
// for WriteGifAnimation.
std::string WriteCompactGifAnimation(const GifAnimationPlan& plan, const FrameSource& frames, bool transparent,
                                     const AnimationTiming& timing, const std::function<void()>& yield,
                                     std::int32_t threads, const ByteSink& sink);

// The whole compact animation of elements 0 to count - 1 in memory; empty, with `why`, when it
// cannot be made.
std::optional<Bytes> CompactAnimatedGifBytes(const SprHeader& header, const FrameSource& frames, std::int32_t count,
                                             bool transparent, const AnimationTiming& timing, std::int32_t threads,
                                             std::string& why);

}  // namespace pellmire
