/*
 * Rewrites each decoded frame's pixels as palette indexes and packs them, giving one outcome per
 * input frame at the same position. PackInputFrames first builds an IndexMap for each colour
 * table, at the position frame.table refers to, and then takes one of two paths. Separate frames
 * go to a Packer, which needs nothing from other frames, so several threads can work at once.
 * Composite images go through PackComposite one after another, because each is drawn over the
 * screen the earlier ones left. Both paths test a map's problem before they use its entries.
 */
#include "pack/frame_packing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "pack/colour_match.h"
#include "parallel/in_order.h"

namespace pellmire::pack {

namespace {

// Pixels whose colour matches nothing: how many, and the first few with their place and colour.
class Unmatched {
 public:
  // Counts each pixel but keeps text for the first three only, so the message stays short however
  // many fail.
  void Add(std::int64_t x, std::int64_t y, const Rgba& c) {
    if (count_++ < 3) {
      first_ += std::string(count_ == 1 ? "" : ", ") + "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                ColourText(c);
    }
  }
  bool Any() const { return count_ > 0; }
  std::string Reason() const {
    const bool one = count_ == 1;
    return std::to_string(count_) + (one ? " pixel has a colour" : " pixels have colours") +
           " the palette does not hold, " + (one ? "at " : "the first at ") + first_ + "; --nearest maps " +
           (one ? "it to the nearest palette colour" : "them to the nearest palette colours");
  }

 private:
  std::uint64_t count_ = 0;
  std::string first_;
};

// What each index of a colour table becomes on the palette: itself (the table agrees with the
// palette), or the matched index, -1 for none.
struct IndexMap {
  // Signed and wider than a byte, to hold -1 beside the indexes 0 to 255.
  std::array<std::int16_t, 256> to{};
  std::array<bool, 256> exact{};
  bool identity = false;
  std::string problem;  // the table is not the palette's and there is no --remap
};

IndexMap MapTable(const ColourTable& table, const PackPalette& palette, const MapOptions& options, ColourMatch& match) {
  IndexMap map;
  if (!options.remap) {
    if (const int i = FirstDifference(table, palette); i >= 0) {
      const Rgba here = table.colours[static_cast<std::size_t>(i)];
      map.problem = "its colours are not the palette's (from " + palette.source + "): index " + std::to_string(i) +
                    " is " + ColourText({here.r, here.g, here.b, 255}) + " here and " +
                    ColourText(palette.Colour(static_cast<std::size_t>(i))) +
                    " there; --remap maps its colours onto the palette";
    }
    // Reached with a problem set too, so users of the map must test problem before identity. The
    // entries are filled in because PackComposite reads them without looking at identity.
    map.identity = true;
    for (std::size_t i = 0; i < 256; ++i) {
      map.to[i] = static_cast<std::int16_t>(i);
      map.exact[i] = true;
    }
    return map;
  }
  for (std::size_t i = 0; i < 256; ++i) {
    bool exact = false;
    map.to[i] = static_cast<std::int16_t>(match.Match(table.colours[i], static_cast<int>(i), exact));
    map.exact[i] = exact;
  }
  return map;
}

std::string Named(const InputFrame& frame, const std::string& why) {
  return frame.name.empty() ? why : frame.name + ": " + why;
}

// An indexed frame's pixels on the palette; "" or why not.
std::string MapIndexed(std::span<const std::uint8_t> pixels, std::int32_t width, const IndexMap& map,
                       const ColourTable& table, Bytes& out, std::uint64_t& changed) {
  out.resize(pixels.size());
  Unmatched unmatched;
  // At least 1, as the width divides below to find the place: pixel 7 at width 3 is (1, 2).
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t index = pixels[i];
    const std::int16_t to = map.to[index];
    if (to < 0) {
      unmatched.Add(static_cast<std::int64_t>(i % w), static_cast<std::int64_t>(i / w), table.colours[index]);
      // The loop goes on after a miss so that the count covers the whole frame. out[i] gets no
      // index here, so the caller must drop the frame when a reason comes back.
      continue;
    }
    out[i] = static_cast<std::uint8_t>(to);
    changed += map.exact[index] ? 0u : 1u;
  }
  return unmatched.Any() ? unmatched.Reason() : std::string();
}

// Takes four bytes a pixel and gives one index. Match runs only when a pixel differs from the one
// before, so a run of one colour costs one lookup.
std::string MapTruecolour(std::span<const std::uint8_t> pixels, std::int32_t width, ColourMatch& match, Bytes& out,
                          std::uint64_t& changed) {
  const std::size_t n = pixels.size() / 4;
  out.resize(n);
  Unmatched unmatched;
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  const std::uint8_t* p = pixels.data();
  std::uint32_t lastKey = 0;
  int last = -2;  // the index of the colour before, which runs of one colour reuse
  bool lastExact = true;
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    std::uint32_t key;
    // The four bytes become one number, used only for equality, so byte order does not matter.
    // memcpy avoids an unaligned read.
    std::memcpy(&key, p, 4);
    // -2 means nothing has been looked up yet; lastKey alone cannot tell, since 0 is also a
    // possible pixel. A miss is kept as -1, so a run of an unmatched colour is not looked up again
    // either.
    if (last == -2 || key != lastKey) {
      last = match.Match({p[0], p[1], p[2], p[3]}, -1, lastExact);
      lastKey = key;
    }
    if (last < 0) {
      unmatched.Add(static_cast<std::int64_t>(i % w), static_cast<std::int64_t>(i / w), {p[0], p[1], p[2], p[3]});
      continue;
    }
    out[i] = static_cast<std::uint8_t>(last);
    changed += lastExact ? 0u : 1u;
  }
  return unmatched.Any() ? unmatched.Reason() : std::string();
}

// What one thread keeps from frame to frame.
struct Packer {
  const DecodedInput& input;
  const std::vector<IndexMap>& maps;
  ColourMatch match;
  Bytes scratch, indexes;

  FrameOutcome Pack(const InputFrame& frame) {
    FrameOutcome outcome;
    if (const std::string why = SprFrameSizeProblem(frame.width, frame.height); !why.empty()) {
      outcome.why = Named(frame, why);
      return outcome;
    }
    const std::span<const std::uint8_t> pixels = FramePixels(input, frame, scratch);
    std::span<const std::uint8_t> onPalette = indexes;
    std::string why;
    if (frame.truecolour) {
      why = MapTruecolour(pixels, frame.width, match, indexes, outcome.changed);
      // Taken again because MapTruecolour resized indexes, which can move its storage and leave
      // the earlier span stale.
      onPalette = indexes;
    } else {
      const IndexMap& map = maps[static_cast<std::size_t>(frame.table)];
      const ColourTable& table = input.tables[static_cast<std::size_t>(frame.table)];
      if (!map.problem.empty()) {
        why = map.problem;
      } else if (map.identity) {
        onPalette = pixels;  // the palette's own indexes
      } else {
        why = MapIndexed(pixels, frame.width, map, table, indexes, outcome.changed);
        onPalette = indexes;
      }
    }
    if (why.empty()) outcome.packed = PackSprFrame({frame.width, frame.height, onPalette}, why);
    // Takes in refusals from the mapping and from PackSprFrame alike. changed is cleared because
    // the mapping may have counted pixels before it failed.
    if (!why.empty()) {
      outcome.packed.reset();
      outcome.why = Named(frame, why);
      outcome.changed = 0;
    }
    return outcome;
  }
};

// Keeps one screen of palette indexes through all the images. Each image in turn has the screen
// saved if disposal 3 will need it, is drawn, has the whole screen packed, and is then disposed
// of. Packing must come before disposal, or the frame would lose the image just drawn.
std::vector<FrameOutcome> PackComposite(const DecodedInput& input, const std::vector<IndexMap>& maps) {
  std::vector<FrameOutcome> outcomes;
  const std::int32_t sw = std::max(input.screenWidth, 0), sh = std::max(input.screenHeight, 0);
  Bytes screen(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), 0), before;
  const std::string screenProblem = SprFrameSizeProblem(sw, sh);
  std::string failed;  // an image that could not be drawn spoils every frame from it on
  for (const InputFrame& image : input.frames) {
    // Later screens build on the one that could not be drawn, so they are refused with the same
    // reason, which names the image that failed.
    if (!failed.empty()) {
      outcomes.push_back({std::nullopt, failed, 0});
      continue;
    }
    const GifPlacement& at = image.placement;
    if (at.disposal == 3) before = screen;
    const IndexMap& map = maps[static_cast<std::size_t>(image.table)];
    const ColourTable& table = input.tables[static_cast<std::size_t>(image.table)];
    std::uint64_t changed = 0;
    Unmatched unmatched;
    // The part of the image on the screen.
    const auto clip = [](std::int64_t from, std::int64_t size, std::int64_t limit, std::int32_t& lo, std::int32_t& hi) {
      // Gives the part from lo up to but not including hi. With limit 10, from -2 and size 5 give
      // 0 to 3, while from 12 gives 10 to 10, which is empty. The 64-bit sum keeps a large offset
      // from overflowing.
      lo = static_cast<std::int32_t>(std::clamp<std::int64_t>(from, 0, limit));
      hi = static_cast<std::int32_t>(std::clamp<std::int64_t>(from + size, lo, limit));
    };
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    clip(at.left, image.width, sw, x0, x1);
    clip(at.top, image.height, sh, y0, y1);
    if (map.problem.empty()) {
      for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row =
            image.pixels.data() + static_cast<std::size_t>(y - at.top) * static_cast<std::size_t>(image.width);
        std::uint8_t* to = screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sw);
        for (std::int32_t x = x0; x < x1; ++x) {
          // Goes from the screen's column back to the image's: with left -2, screen column 0 reads
          // image column 2.
          const std::uint8_t index = row[x - at.left];
          // Skipped before the map is read, so a transparent index without a match does not refuse
          // the image. With no transparent index the value is giflib's -1, which no pixel equals.
          if (index == at.transparentIndex) continue;
          if (map.to[index] < 0) {
            unmatched.Add(x - at.left, y - at.top, table.colours[index]);
            continue;
          }
          to[x] = static_cast<std::uint8_t>(map.to[index]);
          changed += map.exact[index] ? 0u : 1u;
        }
      }
    }
    if (!map.problem.empty() || unmatched.Any()) {
      failed = Named(image, map.problem.empty() ? unmatched.Reason() : map.problem);
      outcomes.push_back({std::nullopt, failed, 0});
      continue;
    }
    FrameOutcome outcome;
    std::string why = screenProblem;
    if (why.empty()) outcome.packed = PackSprFrame({sw, sh, screen}, why);
    outcome.why = why.empty() ? std::string() : Named(image, why);
    // Counts what this image drew, not pixels left on the screen by earlier images.
    outcome.changed = why.empty() ? changed : 0;
    outcomes.push_back(std::move(outcome));
    if (at.disposal == 2) {
      for (std::int32_t y = y0; y < y1; ++y) {
        std::fill_n(
            screen.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) +
                                                         static_cast<std::size_t>(x0)),
            x1 - x0, 0);
      }
    } else if (at.disposal == 3) {
      screen = before;
    }
  }
  return outcomes;
}

}  // namespace

std::vector<FrameOutcome> PackInputFrames(const DecodedInput& input, const PackPalette& palette,
                                          const MapOptions& options, std::int32_t threads) {
  const auto n = static_cast<std::int32_t>(input.frames.size());
  // Sized up front, so each frame writes to its own slot and the vector never grows while threads
  // work.
  std::vector<FrameOutcome> outcomes(input.frames.size());
  try {
    ColourMatch match(palette, options.nearest);
    std::vector<IndexMap> maps;
    for (const ColourTable& table : input.tables) maps.push_back(MapTable(table, palette, options, match));
    if (input.composite) return PackComposite(input, maps);
    MakeInOrder(
        n, std::max(threads, 1),
        [&] {
          // The inner lambda owns a Packer with its own copy of match and its own buffers; input
          // and maps are shared and only read.
          return [&, packer = Packer{input, maps, match, {}, {}}](std::int32_t i, Piece&) mutable {
            outcomes[static_cast<std::size_t>(i)] = packer.Pack(input.frames[static_cast<std::size_t>(i)]);
          };
        },
        [](std::int32_t, Piece&) { return true; });
  } catch (const std::bad_alloc&) {
    for (FrameOutcome& o : outcomes) {
      // Outcomes already settled stay. If PackComposite runs out of memory its own list is lost,
      // so every frame gets this reason.
      if (!o.packed && o.why.empty()) o.why = "there is not enough memory to pack the frames";
    }
  }
  return outcomes;
}

}  // namespace pellmire::pack
