// A sprite frame as a file manager's thumbnail: a PNG that fits SIZE x SIZE.
//
// A frame that fits is enlarged by the largest whole factor that still fits, at most 8 x, by
// repeating pixels (pixel art stays crisp), and stays an indexed PNG with the sprite's 256
// colours, index 0 transparent. A frame larger than SIZE either way is reduced to fit, its long
// side SIZE pixels, by averaging the area each thumbnail pixel covers (index 0 counts as
// transparent), which needs more than 256 colours: an RGBA PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codecs/png/png_encoder.h"
#include "sprite/spr_records.h"

namespace pellmire {

inline constexpr std::int32_t kMaxThumbnailFactor = 8;
inline constexpr std::int32_t kMaxThumbnailSize = 4096;
// The frames a file can hold decode to at most about 4 Mi pixels; a frame whose width and height
// claim more than this is refused rather than scanned pixel by pixel.
inline constexpr std::int64_t kMaxThumbnailFramePixels = std::int64_t{1} << 24;

struct ThumbnailFit {
  enum class Mode { Enlarge, Reduce };
  Mode mode = Mode::Enlarge;
  std::int32_t factor = 1;  // Enlarge: each frame pixel becomes factor x factor
  std::int32_t width = 0;   // of the thumbnail
  std::int32_t height = 0;
};

// How a frame of width x height (both at least 1) fits size x size (1 to kMaxThumbnailSize).
ThumbnailFit FitThumbnail(std::int32_t width, std::int32_t height, std::int32_t size);

// The thumbnail of `frame` (as read: rows bottom-up, padded) with the in-memory `palette` (256 x
// blue, green, red, 0). Empty, with the reason in `why`, for a frame of no pixels, one over
// kMaxThumbnailFramePixels, or a sprite without a palette.
std::optional<PngImage> MakeThumbnail(const SprFrame& frame, std::span<const std::uint8_t> palette, std::int32_t size,
                                      std::string& why);

}  // namespace pellmire
