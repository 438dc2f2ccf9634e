// The GIF writers: one frame as a still GIF, or frames in order as one looping GIF89a animation.
//
// Still file: "GIF89a" (index 0 transparent) or "GIF87a", screen descriptor and colour table,
// the control extension (GIF89a only), the image descriptor, the image data, the trailer 3B.
// Animation: "GIF89a", screen descriptor and colour table, the loop extension, then per frame a
// control extension (delay one second), an image descriptor at 0, 0 and the image data; 3B.
//
// The image is the frame's working width wide (FrameStride), so it carries the frame's row
// padding as index 0 at its right end. Files are replaced whole, and any failure is returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "export/frame_source.h"
#include "export/gif_encoder.h"
#include "export/write_result.h"
#include "sprite/spr_records.h"

namespace pellmire {

inline constexpr std::uint16_t kAnimationDelay = 100;  // hundredths of a second per frame

WriteResult SaveFrameGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                         bool transparent);

// The bytes of the file SaveFrameGif writes; empty, with `why`, when the frame cannot be one.
std::optional<Bytes> FrameGifBytes(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                                   bool transparent, std::string& why);

// Writes elements 0 to count - 1 of `frames`. `yield`, when set, runs before every frame: the
// viewer lets waiting events run there. The logical screen is the largest working width by the
// largest height among the frames written.
//
// With `threads` above 1 the frames are encoded side by side on other threads and written in
// order; the bytes, and the image count `gif` ends with, are those of encoding them one by one.
// The yield still runs on the calling thread before every frame is written. Each frame's size
// and pixels are taken before the first yield: drawing may widen a stored Width meanwhile, which
// leaves the working width as it was.
WriteResult SaveAnimatedGif(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                            const std::string& path, std::int32_t count, bool transparent,
                            const std::function<void()>& yield, std::int32_t threads = 1);
WriteResult SaveAnimatedGif(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames,
                            const std::string& path, std::int32_t count, bool transparent,
                            const std::function<void()>& yield, std::int32_t threads);

}  // namespace pellmire
