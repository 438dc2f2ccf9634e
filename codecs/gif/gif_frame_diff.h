// The compact animation's frame optimiser: each frame after the first as the rectangle that
// changed, and the disposal that keeps the picture shown exactly that of the plain animation.
//
// The plain animation shows frame k alone on the logical screen: its image at 0, 0, every frame
// disposed to the background, so the picture of frame k is its pixels inside its working width
// by its height (index 0 background too in the transparent form) and background everywhere else.
//
// The compact one draws frame k over what frame k - 1 left (the canvas):
//   - frame k - 1 is disposed to the background only when picture k has background where picture
//     k - 1 has a colour, which drawing cannot undo. A frame so disposed covers every coloured
//     pixel of its picture, so the canvas after it is all background, as before the first frame;
//     otherwise the canvas is picture k - 1 itself. Either way the canvas depends on pictures k - 1
//     and k only, so every frame can be made on its own, side by side with the others.
//   - the image is the bounding rectangle of the pixels that differ from the canvas (and of every
//     coloured pixel, when it is to be disposed); a frame identical to the canvas is one
//     transparent pixel.
//   - pixels of the rectangle equal to the canvas are transparent (background ones must be) or
//     keep their colour, whichever codes smaller. The transparent index is 0 in the transparent
//     form; in the opaque form it is an index the frame's drawn pixels do not use, if there is one,
//     and for a frame disposed to the background only 0, the background index (decoders that
//     clear a frame to its transparent index's colour then clear it to the background's).
#pragma once

#include <cstdint>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire {

class CompactLzwEncoder;

inline constexpr std::uint16_t kBackground = 256;

// A picture on the logical screen: a palette index per pixel, or kBackground.
struct ScreenPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint16_t> pixels;  // rows top first
  // Every pixel outside 0, 0 .. drawnWidth x drawnHeight is kBackground: a frame's work is bounded
  // by its own size and its neighbours', never by the screen a larger frame elsewhere makes.
  std::int32_t drawnWidth = 0;
  std::int32_t drawnHeight = 0;
};

// The picture the plain animation shows for this frame: its image `imageWidth` wide (its working
// width) at 0, 0 of a screen of `width` x `height`, index 0 background in the transparent form.
// `out` may hold an earlier picture of the same screen: only what that one drew is cleared.
void ShowFrame(const SprFrame& frame, std::int32_t imageWidth, bool transparent, std::int32_t width,
               std::int32_t height, ScreenPicture& out);

// True when `next` has background where `shown` has a colour.
bool NeedsClearing(const ScreenPicture& shown, const ScreenPicture& next);

struct CompactImage {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  bool disposeToBackground = false;
  std::int32_t transparentIndex = -1;  // -1: none
  Bytes data;  // the image data: minimum code size, sub-blocks, terminator
};

// Frame k's image. `previous` is picture k - 1 (nullptr for the first frame), `clearedBefore`
// whether frame k - 1 is disposed to the background (true for the first frame), `disposeAfter`
// whether this one is. `tableSize` is the colour table's entries: the opaque form's transparent
// index is taken below it.
CompactImage MakeCompactImage(const ScreenPicture* previous, bool clearedBefore, const ScreenPicture& current,
                              bool disposeAfter, bool transparent, std::int32_t tableSize, CompactLzwEncoder& lzw);

}  // namespace pellmire
