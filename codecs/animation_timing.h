// How an animation plays: how long each frame shows and how many times the whole plays, for
// every animated form (GIF and WebP).
#pragma once

#include <cstdint>

namespace pellmire {

inline constexpr std::int32_t kDefaultDelay = 100;   // hundredths of a second per frame
inline constexpr std::int32_t kMaxDelay = 65535;     // a GIF delay is 16 bits
inline constexpr std::int32_t kMaxFps = 100;         // one hundredth of a second per frame
inline constexpr std::int32_t kMaxLoop = 65535;

struct AnimationTiming {
  std::int32_t delay = kDefaultDelay;  // hundredths of a second per frame, when fps is 0
  std::int32_t fps = 0;                // frames a second, 1 to kMaxFps; 0: `delay` sets the pace
  std::int32_t loop = 0;               // times the animation plays; 0: forever
};

// How long frame k (from 0) shows, in hundredths of a second (GIF) or in milliseconds (WebP).
// At a frame rate each frame ends at the whole unit nearest to (k + 1) / fps seconds, so the
// frames keep time however the rate divides: 8 frames a second are 13, 12, 13, 12, ...
// hundredths, and 125 milliseconds each.
inline std::int32_t FrameDelay(const AnimationTiming& timing, std::int32_t k, std::int32_t unitsPerSecond) {
  if (timing.fps <= 0) return timing.delay * (unitsPerSecond / 100);
  const auto endOf = [&](std::int64_t frames) {
    return (frames * unitsPerSecond * 2 + timing.fps) / (2 * std::int64_t{timing.fps});
  };
  return static_cast<std::int32_t>(endOf(std::int64_t{k} + 1) - endOf(k));
}

inline std::int32_t FrameDelayCs(const AnimationTiming& timing, std::int32_t k) { return FrameDelay(timing, k, 100); }
inline std::int32_t FrameDurationMs(const AnimationTiming& timing, std::int32_t k) {
  return FrameDelay(timing, k, 1000);
}

}  // namespace pellmire
