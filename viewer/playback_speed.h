// Playback speeds: 1 to 64 frames a second in doublings, 8 (a tick every 125 ms) at start.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace pellmire {

inline constexpr int kStartFps = 8;
inline constexpr int kMinFps = 1;
inline constexpr int kMaxFps = 64;

// The speed after `]` (doubled) or `[` (halved), within 1 to 64.
constexpr int DoubledFps(int fps) { return std::min(fps * 2, kMaxFps); }
constexpr int HalvedFps(int fps) { return std::max(fps / 2, kMinFps); }

// The timer's interval for a speed, to the nearest millisecond (16 frames a second: 63 ms).
inline int TickIntervalMs(int fps) { return static_cast<int>(std::lround(1000.0 / fps)); }

// Status panel 3 for a speed: "FPS:" and the number right-aligned in four places, so that 8 gives
// the panel's own text, "FPS:   8".
inline std::string FpsPanelText(int fps) {
  const std::string number = std::to_string(fps);
  std::string text = "FPS:";
  text.append(number.size() < 4 ? 4 - number.size() : 0, ' ').append(number);
  return text;
}

}  // namespace pellmire
