// The frames as a GdkPixbufAnimation: an endless loop at kFrameDelayMs a frame, each frame drawn
// on the animation's image (the largest frame size) at its top-left corner, index 0 transparent.
// Frame 1 at its own size is the static image. Frames are decoded as the iterators reach them.
#pragma once

#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "pixbuf/checked_sprite.h"

namespace pellmire::pixbuf {

// A new animation (one reference, the caller's) of `sprite`, with `still` (frame 1, drawn by the
// caller) as its static image; it takes a reference to `still`.
GdkPixbufAnimation* NewSprAnimation(std::shared_ptr<const CheckedSprite> sprite, GdkPixbuf* still);

// A new RGBA pixbuf of frame k's own size with the frame drawn in it, or null with the reason.
GdkPixbuf* FramePixbuf(const CheckedSprite& sprite, std::int32_t k, std::string& why);

}  // namespace pellmire::pixbuf
