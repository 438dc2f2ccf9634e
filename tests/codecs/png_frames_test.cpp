// The sheet's bands made on several threads: the same sheet for any thread count, and a frame that
// cannot be had stops it in words, the first in frame order.
#include "codecs/png/png_frames.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pellmire
