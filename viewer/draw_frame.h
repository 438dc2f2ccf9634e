// Frame drawing: paints one frame into the hidden buffer surface and copies it to the display.
#pragma once

#include <cstdint>

#include <QSize>

#include "sprite/spr_records.h"
#include "viewer/picture_box.h"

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
void DrawFrame(const SprHeader& header, SprFrame& frame, PictureBox& display, PictureBox& buffer, QSize scale);

}  // namespace pellmire
