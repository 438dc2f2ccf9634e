// The sheet's bands made on several threads: the same sheet for any thread count, and a frame that
// cannot be had stops it in words, the first in frame order.
#include "codecs/png/png_frames.h"

#include <gtest/gtest.h>

#include <array>

#include "codecs/png/sheet_pages.h"

#include "parallel/in_order.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

std::vector<tools::ArtFrame> Art() {
  std::vector<tools::ArtFrame> art;
  for (std::int16_t k = 0; k < 30; ++k) {
    const std::int16_t w = static_cast<std::int16_t>(9 + k % 4), h = static_cast<std::int16_t>(5 + k % 3);
    Bytes pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back(static_cast<std::uint8_t>((i * 7 + k) % 256));
    art.push_back({w, h, pixels, {}});
  }
  return art;
}

class SheetBands : public testing::Test {
 protected:
  // Every band on a thread of its own where threads allow.
  void SetUp() override { SetPixelsPerThread(1); }
  void TearDown() override { SetPixelsPerThread(1 << 20); }
};

TEST_F(SheetBands, SameSheetForAnyThreadCount) {
  const auto sprite = testing_support::LoadArt(Art());
  const MemoryFrames frames(sprite.frames);
  const SheetLayout layout = LayOutSheet(frames, 30, 3);
  ASSERT_GT(layout.rows, 2);
  std::string why;
  const auto one = SheetPngImage(sprite.header, frames, layout, {}, why, 1);
  ASSERT_TRUE(one) << why;
  const auto bytes = EncodePng(*one, why);
  ASSERT_TRUE(bytes) << why;
  for (const std::int32_t threads : {2, 8}) {
    const auto many = SheetPngImage(sprite.header, frames, layout, {}, why, threads);
    ASSERT_TRUE(many) << why;
    EXPECT_TRUE(*EncodePng(*many, why) == *bytes) << threads << " threads";
  }
}

TEST_F(SheetBands, TheFirstMissingFrameStopsTheSheet) {
  const auto sprite = testing_support::LoadArt(Art());
  // Frames 4 and 29 cannot be had, in the first band and the last: the first is reported.
  const testing_support::FramesWithGaps frames(sprite.frames, {28, 3});
  const SheetLayout layout = LayOutSheet(frames, 30, 1);
  ASSERT_GT(layout.rows, 2);
  for (const std::int32_t threads : {1, 8}) {
    std::string why;
    EXPECT_FALSE(SheetPngImage(sprite.header, frames, layout, {}, why, threads)) << threads << " threads";
    EXPECT_EQ(why, "frame 4 is gone") << threads << " threads";
  }
}

// --max-sheet: pages no larger than the limit, each frame once and in order, each page as square
// as the limit lets it be; a sheet that fits is the one sheet; a cell larger than the limit is
// refused in words.
TEST(SheetPages, FramesFillPagesWithinTheLimitInOrder) {
  struct Case {
    std::int32_t frames, scale, maxSide;
    std::size_t count;                               // pages
    std::vector<std::array<std::int32_t, 3>> pages;  // columns, rows, frames of the first pages
  };
  const std::vector<Case> cases = {
      {30, 1, 0, 1, {{5, 6, 30}}},     // no limit: the one sheet of LayOutSheet
      {30, 1, 1000, 1, {{5, 6, 30}}},  // it fits
      {30, 1, 40, 2, {{3, 5, 15}, {3, 5, 15}}},  // cells of 12 x 7: 3 columns, 5 rows a page
      {31, 1, 40, 3, {{3, 5, 15}, {3, 5, 15}, {1, 1, 1}}},
      {30, 1, 12, 30, {{1, 1, 1}}},    // one cell a page
      {5, 3, 60, 3, {{1, 2, 2}, {1, 2, 2}, {1, 1, 1}}},  // scaled cells of 36 x 21
  };
  const auto sprite = testing_support::LoadArt(Art());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, scale " + std::to_string(c.scale) + ", at most " +
                 std::to_string(c.maxSide));
    const MemoryFrames frames(sprite.frames);
    std::string why;
    const std::vector<SheetLayout> pages = LayOutSheetPages(frames, c.frames, c.scale, c.maxSide, why);
    ASSERT_FALSE(pages.empty()) << why;
    ASSERT_EQ(pages.size(), c.count);
    std::int32_t next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const SheetLayout& page = pages[p];
      if (p < c.pages.size()) {
        EXPECT_EQ(page.columns, c.pages[p][0]) << p;
        EXPECT_EQ(page.rows, c.pages[p][1]) << p;
        EXPECT_EQ(page.cells.size(), static_cast<std::size_t>(c.pages[p][2])) << p;
      }
      if (c.maxSide > 0) {
        EXPECT_LE(page.Width(), c.maxSide);
        EXPECT_LE(page.Height(), c.maxSide);
      }
      for (const SheetCell& cell : page.cells) {
        EXPECT_EQ(cell.number, next++);
        EXPECT_LE(cell.x + cell.width, page.Width());
        EXPECT_LE(cell.y + cell.height, page.Height());
      }
    }
    EXPECT_EQ(next, c.frames + 1);
  }
  const MemoryFrames frames(sprite.frames);
  std::string why;
  EXPECT_TRUE(LayOutSheetPages(frames, 30, 1, 11, why).empty());
  EXPECT_EQ(why, "a frame's cell is 12 x 7 pixels, larger than a sheet of --max-sheet 11");
}

}  // namespace
}  // namespace pellmire
