/*
 * Steps between display scales and searches for the one that fits a frame. Stepping lands only on
 * the shrinks in kShrinkSteps, whereas fitting tries each whole shrink up to kMaxShrink, so
 * stepping must also accept a scale between its steps.
 */
#include "viewer/zoom_steps.h"

#include <algorithm>
#include <iterator>

namespace pellmire {

Scale ZoomedIn(Scale scale) {
  if (scale.shrink > 1) {
    // Searched from the largest shrink down: 1/3 goes to 1/2, while 1/2 finds nothing smaller and
    // becomes 1x.
    for (auto it = std::rbegin(kShrinkSteps); it != std::rend(kShrinkSteps); ++it) {
      if (*it < scale.shrink) return {1, *it};
    }
    return {1, 1};
  }
  return {std::min(scale.zoom + 1, kMaxZoom), 1};
}

Scale ZoomedOut(Scale scale) {
  if (scale.zoom > 1) return {scale.zoom - 1, 1};
  // The steps ascend, so the first larger one is the nearest: 1/3 goes to 1/4.
  for (const int shrink : kShrinkSteps) {
    if (shrink > scale.shrink) return {1, shrink};
  }
  return scale;
}

std::optional<Scale> FittingScale(std::int64_t width, std::int64_t height, QSize inner, QSize display, QRect visible) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const auto whole = [&](Scale scale) {
    FrameView view{scale.zoom, {}, scale.shrink};
    const QPoint at = PlaceFrame(width, height, inner, display, view);
    // left + width is the edge just past the last pixel, so an exact fit counts as whole.
    return at.x() >= visible.left() && at.y() >= visible.top() &&
           at.x() + ScaledLength(width, view) <= std::int64_t{visible.left()} + visible.width() &&
           at.y() + ScaledLength(height, view) <= std::int64_t{visible.top()} + visible.height();
  };
  for (int zoom = kMaxZoom; zoom >= 1; --zoom) {
    if (whole({zoom, 1})) return Scale{zoom, 1};
  }
  for (int shrink = 2; shrink <= kMaxShrink; ++shrink) {
    if (whole({1, shrink})) return Scale{1, shrink};
  }
  return std::nullopt;
}

std::string ScaleText(Scale scale) {
  std::string text = scale.shrink > 1 ? "1/" : "";
  text.append(std::to_string(scale.shrink > 1 ? scale.shrink : scale.zoom)).append("\u00d7");
  return text;
}

}  // namespace pellmire
