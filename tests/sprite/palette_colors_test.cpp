// The in-memory palette as red, green and blue: one entry, or the whole table GIF and PNG hold.
#include <gtest/gtest.h>

#include "sprite/frame_unpack.h"
#include "sprite/palette_colors.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

TEST(PaletteColors, TheTableNeedsAWholePalette) {
  EXPECT_FALSE(PaletteRgbTable({}));
  EXPECT_FALSE(PaletteRgbTable(Bytes(1023)));
  const auto table = PaletteRgbTable(ConvertPalette(tools::RampFilePalette()));
  ASSERT_TRUE(table);
  EXPECT_EQ(Bytes(table->begin(), table->end()), testing_support::RampRgbTable());
}

// An entry the palette does not hold is black, so a sprite without a palette still draws.
TEST(PaletteColors, EntriesPastTheEndOfAShortPaletteAreBlack) {
  const Bytes palette = {10, 20, 30, 0, 40, 50};  // entry 0 whole, entry 1 cut after its green
  const Rgb first = PaletteEntry(palette, 0);
  EXPECT_EQ((Bytes{first.red, first.green, first.blue}), (Bytes{30, 20, 10}));
  const Rgb cut = PaletteEntry(palette, 1);
  EXPECT_EQ((Bytes{cut.red, cut.green, cut.blue}), (Bytes{0, 50, 40}));
  const Rgb missing = PaletteEntry({}, 255);
  EXPECT_EQ((Bytes{missing.red, missing.green, missing.blue}), (Bytes{0, 0, 0}));
}

}  // namespace
}  // namespace pellmire
