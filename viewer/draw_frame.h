// Frame drawing: paints one frame into the hidden buffer surface and copies it to the display.
#pragma once

#include <cstdint>
#include <optional>

#include <QPoint>
#include <QSize>

#include "sprite/spr_records.h"
#include "viewer/toolkit/picture_box.h"

namespace pellmire {

// The colour of palette entry `index` (in-memory form: blue, green, red, 0) as 0x00BBGGRR; the
// fourth byte is ignored. Bytes missing from a short palette count as 0.
PlatformColor PaletteColor(const Bytes& palette, std::uint8_t index);

// Draws `frame`, in this order:
//  1. widens the stored Width to the smallest width, not below it, whose Height rows cover all of
//     Pixels (the row stride, for a frame as read; left alone when Height is 0 or less);
//  2. clears `buffer` and sizes it Width + 1 by Height + 1;
//  3. places the frame at x = floor(W / 2 - Width / 2), y = floor(H / 3 - Height / 2), with W x H
//     the main window's inner size `scale` (0, 0 for an empty frame);
//  4. paints stored row i into buffer row Height - i, so rows 1 to Height hold the upright image
//     and row 0 stays as cleared; columns go in pairs, so an odd Width also paints column Width.
//     A pixel beyond the end of Pixels is not painted;
//  5. clears `display` and copies the Width x Height block at (0, 1) of the buffer to (x, y),
//     clipped by the display.
// With a FrameView other than the default, steps 3 and 5 show the frame scaled, over its backdrop:
// see FrameView.
struct FrameView;
void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale);
void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale,
               FrameView& view);

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 8;
// The most frame pixels one display pixel stands for, each way, when a frame is shown reduced.
inline constexpr int kMaxShrink = 128;

// What the display shows behind the frame. PaletteColor is the plain drawing: the display cleared
// to its back colour (palette entry 0 once a sprite is open) and index 0 drawn in its colour. With
// any other, the whole display shows that backdrop and the frame's index 0 pixels let it through.
enum class Backdrop { PaletteColor, Checkerboard, Black, White };

// The checkerboard's squares, in display pixels, and its two greys (0x00BBGGRR): mid-tones, so
// that both dark and light outlines stand out against them.
inline constexpr int kCheckerSquare = 8;
inline constexpr PlatformColor kCheckerLight = RgbColor(0x99, 0x99, 0x99);
inline constexpr PlatformColor kCheckerDark = RgbColor(0x66, 0x66, 0x66);

// How the display shows a frame: `zoom` display pixels for each frame pixel each way (whole
// factors, nearest neighbour), or, reduced, one display pixel for each `shrink` x `shrink` block
// of frame pixels (the block's colours averaged); at most one of the two is above 1. Then the
// user's `pan`, an offset from where the placement rule puts the scaled frame, and the backdrop.
// Zoom 1, shrink 1, no pan and the palette colour is the drawing above, pixel for pixel.
struct FrameView {
  int zoom = kMinZoom;
  QPoint pan;
  int shrink = 1;
  Backdrop backdrop = Backdrop::PaletteColor;
};

// A frame length (width or height, in frame pixels) as shown: times the zoom, or divided by the
// shrink and rounded up (a last, partial block still takes a display pixel).
std::int64_t ScaledLength(std::int64_t length, const FrameView& view);

// Where the frame's top-left corner goes on the display. The placement rule of step 3 is applied
// to the scaled size (ScaledLength); then the pan is added and kept within bounds, and `view.pan`
// is corrected to what was applied. On each axis the corner may move between the rule's place and the place
// that puts the frame's far edge on the display's edge: a frame that fits stays where the rule
// puts it, a larger one can be moved until each of its edges meets the display's edge.
QPoint PlaceFrame(std::int64_t width, std::int64_t height, QSize scale, QSize display, FrameView& view);

// The frame pixel (column, row from the top of the upright frame) under display point `at`, for a
// frame of `width` x `height` drawn with its top-left corner at `corner`; nullopt off the frame.
// Reduced, a display pixel stands for its block's top-left pixel.
std::optional<QPoint> FramePointAt(QPoint at, QPoint corner, std::int64_t width, std::int64_t height,
                                   const FrameView& view);

}  // namespace pellmire
