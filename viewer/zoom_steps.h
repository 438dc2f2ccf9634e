// The display's scales and the steps between them: whole zooms from 1x to 8x, reductions of 1/2
// and 1/4 below 1x, and the scale that fits a frame's size whole on the display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QRect>
#include <QSize>

#include "viewer/draw_frame.h"

namespace pellmire {

// A scale of the display: `zoom` above 1 enlarges, `shrink` above 1 reduces; never both.
struct Scale {
  int zoom = 1;
  int shrink = 1;
  bool operator==(const Scale&) const = default;
};

// The shrinks that Ctrl+Minus goes through below 1x.
inline constexpr int kShrinkSteps[] = {2, 4};

// One step larger or smaller: up to 8x, down to 1/4 (a fitted 1/3 steps to 1/2 or 1/4); at the
// end of the range the scale stays.
Scale ZoomedIn(Scale scale);
Scale ZoomedOut(Scale scale);

// The largest scale at which a frame of `width` x `height`, placed by the rule (no pan) for the
// window's inner size `inner` on a display of `display`, lies whole inside `visible` (the part of
// the display the window shows): the largest whole zoom up to 8x, or else the smallest shrink.
// nullopt for an empty size, or one that not even kMaxShrink makes fit.
std::optional<Scale> FittingScale(std::int64_t width, std::int64_t height, QSize inner, QSize display, QRect visible);

// The scale as the tooltip gives it: "3×", "1/2×".
std::string ScaleText(Scale scale);

}  // namespace pellmire
