// The grids every export benchmark runs on, built the same way each run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::bench {

struct Grid {
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bytes cells;  // rows top first, no padding
};

// A sprite-like picture: about 40 % background (index 0) around a figure of short runs of a few
// dozen colours, the kind of frame a game sprite holds.
inline Grid SpriteLike(std::int32_t w, std::int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Grid g{w, h, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0)};
  for (std::int32_t y = 0; y < h; ++y) {
    // The figure covers about 60 % of each row, wobbling from row to row.
    const std::int32_t span = w * 3 / 5 + static_cast<std::int32_t>(rng() % 7) - 3;
    const std::int32_t left = (w - span) / 2 + static_cast<std::int32_t>(rng() % 5) - 2;
    std::int32_t x = std::max(left, 0);
    const std::int32_t end = std::min(left + span, w);
    while (x < end) {
      const std::int32_t run = 1 + static_cast<std::int32_t>(rng() % 4);
      const auto colour = static_cast<std::uint8_t>(1 + rng() % 40);
      for (std::int32_t i = 0; i < run && x < end; ++i, ++x) {
        g.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = colour;
      }
    }
  }
  return g;
}

inline Grid Noise(std::int32_t w, std::int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Grid g{w, h, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  for (auto& p : g.cells) p = static_cast<std::uint8_t>(rng());
  return g;
}

inline Grid Flat(std::int32_t w, std::int32_t h, std::uint8_t colour = 17) {
  return {w, h, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour)};
}

// `count` different frames made by `make(seed)`, seeds first, first + 1, ...: a benchmark that
// goes through them in turn sees what a sprite's export sees, not one grid whose every branch the
// processor has learnt.
template <class Make>
std::vector<Grid> Frames(unsigned count, unsigned first, Make make) {
  std::vector<Grid> frames;
  frames.reserve(count);
  for (unsigned k = 0; k < count; ++k) frames.push_back(make(first + k));
  return frames;
}

}  // namespace pellmire::bench
