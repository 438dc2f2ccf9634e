// Frames put on the sprite's palette: the colour matching rules, the palette check and --remap
// of indexed frames, RGB frames with and without --nearest, and GIF images drawn on their screen
// with --composite as a browser shows them.
#include <gtest/gtest.h>

#include "pack/colour_match.h"
#include "pack/decode_input.h"
#include "pack/frame_packing.h"
#include "sprite/spr_reader.h"
#include "tests/pack/gif_fixture.h"

namespace pellmire::pack {
namespace {

// 0 black, 1 red, 2 green, 3 red again, 4 dark grey, then (i, i, 200).
PackPalette TestPalette() {
  PackPalette p;
  p.source = "pal.spr";
  const std::uint8_t first[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {10, 10, 10}};
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t r = i < 5 ? first[i][0] : static_cast<std::uint8_t>(i);
    const std::uint8_t g = i < 5 ? first[i][1] : static_cast<std::uint8_t>(i);
    const std::uint8_t b = i < 5 ? first[i][2] : 200;
    p.file[4 * i] = r;
    p.file[4 * i + 1] = g;
    p.file[4 * i + 2] = b;
    p.file[4 * i + 3] = 255;
  }
  return p;
}

// The frame's indexes as the reader reads its record back.
Bytes Indexes(const PackedSprFrame& frame) {
  Bytes out;
  for (std::size_t i = 0; i < frame.packed.size(); ++i) {
    if (frame.packed[i] != 0) {
      out.push_back(frame.packed[i]);
    } else {
      out.insert(out.end(), frame.packed[++i], 0);
    }
  }
  return out;
}

TEST(PackMapping, ColoursMatchTheirEntryTheLowestFromOneOrTheNearest) {
  struct Case {
    Rgba colour;
    int prefer;
    bool nearest;
    int index;
    bool exact;
  };
  const std::vector<Case> cases = {
      {{9, 9, 9, 0}, -1, false, 0, true},        // fully transparent
      {{0, 0, 0, 255}, -1, false, 0, true},      // only index 0 holds it
      {{255, 0, 0, 255}, -1, false, 1, true},    // the lowest from 1
      {{255, 0, 0, 255}, 3, false, 3, true},     // the index it had, which holds it
      {{255, 0, 0, 255}, 2, false, 1, true},     // the index it had holds another colour
      {{1, 2, 3, 255}, -1, false, -1, false},    // not in the palette
      {{1, 2, 3, 255}, -1, true, 4, false},      // the nearest from 1, not index 0
      {{255, 0, 0, 100}, -1, false, -1, false},  // partly transparent
      {{255, 0, 0, 100}, -1, true, 0, false},    // less than half opaque
      {{255, 0, 0, 200}, -1, true, 1, false},    // more than half: the nearest, the lower of two equal
      {{7, 7, 201, 255}, -1, true, 7, false},
  };
  for (const Case& c : cases) {
    ColourMatch match(TestPalette(), c.nearest);
    bool exact = !c.exact;
    EXPECT_EQ(match.Match(c.colour, c.prefer, exact), c.index) << ColourText(c.colour) << " prefer " << c.prefer;
    EXPECT_EQ(exact, c.exact) << ColourText(c.colour);
  }
}

DecodedInput IndexedInput(const Bytes& pixels, std::int32_t width, const ColourTable& table) {
  DecodedInput input;
  input.tables.push_back(table);
  InputFrame& f = input.frames.emplace_back();
  f.width = width;
  f.height = static_cast<std::int32_t>(pixels.size()) / width;
  f.pixels = pixels;
  f.name = "image 1";
  return input;
}

TEST(PackMapping, IndexedFramesKeepTheirIndexesOrAreRemappedByColour) {
  const PackPalette palette = TestPalette();
  ColourTable same;  // the palette's first 6 entries
  same.count = 6;
  for (std::size_t i = 0; i < 6; ++i) same.colours[i] = palette.Colour(i);
  ColourTable swapped = same;  // 1 and 2 swapped, index 5 a colour the palette lacks
  std::swap(swapped.colours[1], swapped.colours[2]);
  swapped.colours[5] = {1, 2, 3, 255};
  const Bytes pixels = {0, 1, 2, 3, 4, 0};

  auto kept = PackInputFrames(IndexedInput(pixels, 3, same), palette, {});
  ASSERT_TRUE(kept[0].packed) << kept[0].why;
  EXPECT_EQ(Indexes(*kept[0].packed), pixels);

  auto refused = PackInputFrames(IndexedInput(pixels, 3, swapped), palette, {});
  EXPECT_FALSE(refused[0].packed);
  EXPECT_EQ(refused[0].why,
            "image 1: its colours are not the palette's (from pal.spr): index 1 is #00ff00 here and "
            "#ff0000 there; --remap maps its colours onto the palette");

  // Remapped: 1 (green here) is 2, 2 (red here) is 1, the lowest red; 3 keeps its red; 5 is
  // nowhere, refused unless the nearest.
  auto remapped = PackInputFrames(IndexedInput(pixels, 3, swapped), palette, {true, false});
  ASSERT_TRUE(remapped[0].packed) << remapped[0].why;
  EXPECT_EQ(Indexes(*remapped[0].packed), (Bytes{0, 2, 1, 3, 4, 0}));
  const Bytes withFive = {5, 1, 5, 5, 5, 0};
  auto unmatched = PackInputFrames(IndexedInput(withFive, 3, swapped), palette, {true, false});
  EXPECT_EQ(unmatched[0].why,
            "image 1: 4 pixels have colours the palette does not hold, the first at (0, 0) #010203, "
            "(2, 0) #010203, (0, 1) #010203; --nearest maps them to the nearest palette colours");
  auto nearest = PackInputFrames(IndexedInput(withFive, 3, swapped), palette, {true, true});
  ASSERT_TRUE(nearest[0].packed) << nearest[0].why;
  EXPECT_EQ(Indexes(*nearest[0].packed), (Bytes{4, 2, 4, 4, 4, 0}));
  EXPECT_EQ(nearest[0].changed, 4u);
}

TEST(PackMapping, RgbFramesAreMatchedExactlyOrToTheNearest) {
  DecodedInput input;
  input.tables.emplace_back();
  InputFrame& f = input.frames.emplace_back();
  f.width = 2;
  f.height = 2;
  f.truecolour = true;
  f.pixels = {0, 255, 0, 255, 1, 1, 1, 0, 255, 0, 0, 255, 2, 2, 201, 255};
  auto exact = PackInputFrames(input, TestPalette(), {});
  EXPECT_EQ(exact[0].why,
            "1 pixel has a colour the palette does not hold, at (1, 1) #0202c9; --nearest maps it to "
            "the nearest palette colour");
  auto nearest = PackInputFrames(input, TestPalette(), {false, true});
  ASSERT_TRUE(nearest[0].packed) << nearest[0].why;
  EXPECT_EQ(Indexes(*nearest[0].packed), (Bytes{2, 0, 1, 5}));
  EXPECT_EQ(nearest[0].changed, 1u);
  // A frame the format cannot hold is refused by name, and only it.
  input.frames.push_back(input.frames[0]);
  input.frames[1].name = "frame 2";
  input.frames[1].width = 0;
  input.frames[1].height = 0;
  input.frames[1].pixels.clear();
  auto both = PackInputFrames(input, TestPalette(), {false, true});
  EXPECT_TRUE(both[0].packed);
  EXPECT_EQ(both[1].why, "frame 2: it is 0 x 0 pixels; an SPR frame is 1 to 32767 pixels wide and high");
}

TEST(PackGif, CompositeFramesAreTheScreenAsABrowserShowsIt) {
  using testing_gif::GifImage;
  std::vector<testing_gif::Colour> table;
  for (std::size_t i = 0; i < 4; ++i) {
    const Rgba c = TestPalette().Colour(i == 3 ? 4 : i);  // a table that is the palette's on 0 to 2
    table.push_back({c.r, c.g, c.b});
  }
  table[3] = {10, 10, 10};
  // The palette's entry 3 is red, the table's dark grey: --remap gives it index 4.
  const Bytes gif =
      testing_gif::GifOf(4, 3, table,
                         {{0, 0, 4, 3, 1, -1, Bytes(12, 1), std::nullopt, false},  // the whole screen, kept
                          {1, 1, 2, 2, 2, 3, {2, 3, 3, 2}, std::nullopt, false},   // index 3 not drawn, then cleared
                          {3, 0, 1, 1, 3, -1, {2}, std::nullopt, false},           // then the screen before it put back
                          {3, 2, 2, 1, 0, -1, {3, 2}, std::nullopt, false}});      // half of it off the screen
  DecodeBudget budget(1 << 20);
  DecodeFailure failure;
  auto composite = DecodeBytes(gif, "a.gif", {true}, budget, failure);
  ASSERT_TRUE(composite) << failure.why;
  const auto frames = PackInputFrames(*composite, TestPalette(), {true, false});
  const std::vector<Bytes> expected = {
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1},
      {1, 1, 1, 2, 1, 0, 0, 1, 1, 0, 0, 1},
      {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 4},
  };
  ASSERT_EQ(frames.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_TRUE(frames[k].packed) << frames[k].why;
    EXPECT_EQ(frames[k].packed->width, 4);
    EXPECT_EQ(frames[k].packed->height, 3);
    EXPECT_EQ(Indexes(*frames[k].packed), expected[k]) << "frame " << k + 1;
  }
  // Without --remap the table is not the palette (entry 3), and every frame from the first
  // image on is refused with its reason.
  const auto refused = PackInputFrames(*composite, TestPalette(), {});
  EXPECT_EQ(refused[3].why,
            "image 1: its colours are not the palette's (from pal.spr): index 3 is #0a0a0a here and "
            "#ff0000 there; --remap maps its colours onto the palette");
  // Without --composite, each image is a frame of its own size, its transparent index 0.
  auto own = DecodeBytes(gif, "a.gif", {false}, budget, failure);
  ASSERT_TRUE(own) << failure.why;
  const auto sized = PackInputFrames(*own, TestPalette(), {true, false});
  ASSERT_TRUE(sized[3].packed) << sized[3].why;
  EXPECT_EQ(sized[1].packed->width, 2);
  EXPECT_EQ(Indexes(*sized[1].packed), (Bytes{2, 0, 0, 2}));
  EXPECT_EQ(Indexes(*sized[3].packed), (Bytes{4, 2}));
}

}  // namespace
}  // namespace pellmire::pack
