// The last step of frame drawing in its general form: the drawn frame copied to the display
// scaled (enlarged or reduced) and over a backdrop that its index 0 pixels let through.
#pragma once

#include <QPoint>

#include "sprite/spr_records.h"
#include "viewer/draw_frame.h"
#include "viewer/toolkit/picture_box.h"

namespace pellmire {

// Fills the whole display with the backdrop: its back colour (Cls) for PaletteColor.
void FillBackdrop(PictureBox& display, Backdrop backdrop);

// Fills the display with `view.backdrop`, then copies the Width x Height block at (0, 1) of
// `buffer` (the frame as DrawFrame painted it) to `corner`, scaled by the view and clipped like
// BitBlt. Enlarged, each frame pixel fills a zoom x zoom square; reduced, each display pixel is
// the average colour of its shrink x shrink block (of the part of it inside the frame). With any
// backdrop but PaletteColor, a pixel whose palette index is 0 shows the backdrop instead (and,
// reduced, counts as the backdrop's colour in its block's average). A pixel beyond the end of
// Pixels has no index: it shows as the buffer holds it.
void ShowScaledFrame(PictureBox& display, const PictureBox& buffer, const SprFrame& frame, QPoint corner,
                     const FrameView& view);

}  // namespace pellmire
