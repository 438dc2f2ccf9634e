/*
 * Turns colours into indexes of a palette copied at construction, through two maps: one of exact
 * colours, built on first need, and one that remembers earlier nearest searches. Match tries the
 * first and falls back to Nearest. Both maps grow during matching, so threads sharing one object
 * need a lock.
 */
#include "pack/colour_match.h"

namespace pellmire::pack {

ColourMatch::ColourMatch(const PackPalette& palette, bool nearest) : nearest_(nearest) {
  for (std::size_t i = 0; i < 256; ++i) colours_[i] = palette.Colour(i);
}

int ColourMatch::Match(const Rgba& c, int prefer, bool& exact) {
  exact = true;
  if (c.a == 0) return 0;
  if (exact_.empty()) {
    // try_emplace keeps the first index stored for a colour, so 0 goes in last: equal entries 0, 5
    // and 9 give 5.
    for (std::size_t i = 1; i < 256; ++i) exact_.try_emplace(Key(colours_[i]), static_cast<std::uint8_t>(i));
    exact_.try_emplace(Key(colours_[0]), 0);
  }
  if (c.a == 255) {
    if (prefer >= 0 && prefer < 256 && colours_[static_cast<std::size_t>(prefer)].SameColour(c)) return prefer;
    if (const auto it = exact_.find(Key(c)); it != exact_.end()) return it->second;
  }
  exact = false;
  if (!nearest_) return -1;
  if (c.a < 128) return 0;
  return Nearest(c);
}

int ColourMatch::Nearest(const Rgba& c) {
  const std::uint32_t key = Key(c);
  if (const auto it = nearestFound_.find(key); it != nearestFound_.end()) return it->second;
  int best = 1;
  std::int32_t bestDistance = INT32_MAX;
  for (int i = 1; i < 256; ++i) {
    const Rgba& p = colours_[static_cast<std::size_t>(i)];
    const std::int32_t dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
    const std::int32_t d = dr * dr + dg * dg + db * db;
    // Strictly less, so a later equal never replaces a lower index.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  nearestFound_.emplace(key, static_cast<std::uint8_t>(best));
  return best;
}

int FirstDifference(const ColourTable& table, const PackPalette& palette) {
  for (std::int32_t i = 0; i < table.count && i < 256; ++i) {
    if (!table.colours[static_cast<std::size_t>(i)].SameColour(palette.Colour(static_cast<std::size_t>(i)))) return i;
  }
  return -1;
}

}  // namespace pellmire::pack
