// The loader's plain C++ half: an SPR file image checked whole by the project's reader, and its
// frames drawn one at a time as RGBA rows. No GLib here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sprite/spr_reader.h"

namespace pellmire::pixbuf {

// A program hands the loader whatever file it meets, so sizes taken from the file are checked
// before anything is allocated: the file and its frames' decoded pixels get the budgets the Qt
// plugin has (256 MiB each), and the animation's image is held to 16 Mi pixels (64 MiB as RGBA).
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxDecodedBytes = 256ull << 20;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 24;
// The viewer's 8 frames per second.
inline constexpr int kFrameDelayMs = 125;

struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The file as the reader checked it: every record and its decoded size, no pixels. Frames are
// decoded from the kept bytes when they are drawn, so a long animation holds its file and one
// frame, not every frame.
class CheckedSprite {
 public:
  // Null, with the reason, when the file cannot be shown: larger than kMaxFileBytes, damaged or
  // of another signature (the reader's reason), of no frames, or of frames whose largest width
  // and largest height make an image over kMaxImagePixels.
  static std::shared_ptr<const CheckedSprite> Check(Bytes file, std::string& why);

  std::int32_t Count() const { return static_cast<std::int32_t>(index_.frames.size()); }
  // Frame k's image (k from 0): its width and height, or 1 x 1 for a frame of no pixels (width or
  // height 0), one transparent pixel, so an animation keeps its beat.
  ImageSize FrameSize(std::int32_t k) const;
  // The animation's image: the largest frame width by the largest frame height.
  ImageSize Canvas() const { return canvas_; }

  // Draws frame k into `area` RGBA pixels, `stride` bytes a row: the frame at the top-left
  // corner, its rows top first and its true width wide, as the PNG form draws it; palette index
  // 0, and whatever the frame does not cover, transparent (palette colour 0 with alpha 0). False,
  // with the reason, when the frame cannot be decoded.
  bool Draw(std::int32_t k, std::uint8_t* rgba, ImageSize area, std::size_t stride, std::string& why) const;

 private:
  CheckedSprite() = default;
  Bytes file_;
  SprIndex index_;
  std::array<std::uint8_t, 4 * 256> rgba_{};  // each index's pixel: its colour, alpha 0 for index 0
  ImageSize canvas_;
};

}  // namespace pellmire::pixbuf
