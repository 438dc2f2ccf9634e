// BMP files read back by Qt's BMP reader (tools/bmp_readback.h), a decoder we did not write: the
// size, the 256-entry colour table and every pixel's palette index, the padding columns of a
// drawn frame included.
#include <gtest/gtest.h>

#include "codecs/bmp/bmp_file.h"
#include "sprite/frame_unpack.h"
#include "tests/support/test_support.h"
#include "tools/bmp_readback.h"

namespace pellmire {
namespace {

struct ReadCase {
  const char* name;
  bool drawn;  // the stored Width widened to the stride, as drawing leaves it
};

class BmpReadByQt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BmpReadByQt, SizeColoursAndEveryIndex) {
  const auto sprite = testing_support::LoadArt({{5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12, 13, 14, 255}, {}},
                                                {4, 2, {9, 0, 0, 9, 7, 7, 7, 7}, {}},
                                                {1, 4, {3, 0, 250, 1}, {}},
                                                {6, 1, {}, Bytes{}}});  // no pixel data at all
  Bytes colors;  // the palette's blue, green, red, 0 entries as red, green, blue
  for (std::size_t at = 0; at < 1024; at += 4) {
    colors.insert(colors.end(), {sprite.header.Palette[at + 2], sprite.header.Palette[at + 1], sprite.header.Palette[at]});
  }
  for (std::size_t i = 0; i + 1 < sprite.frames.size(); ++i) {
    SprFrame frame = sprite.frames[i];
    if (GetParam().drawn) frame.Width = static_cast<std::int32_t>(RowStride(frame.Width));
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    std::string why;
    const auto file = BmpFileBytes(sprite.header, frame, why);
    ASSERT_TRUE(file) << why;
    const auto image = tools::ReadBmp(*file, why);
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image->width, frame.Width);
    EXPECT_EQ(image->height, frame.Height);
    ASSERT_EQ(image->colorCount, 256);
    EXPECT_EQ(image->colors, colors);
    // Stored rows run bottom-up; a short pixel string reads as index 0.
    const std::int64_t stride = RowStride(frame.Width);
    Bytes expected;
    for (int y = 0; y < frame.Height; ++y) {
      for (int x = 0; x < frame.Width; ++x) {
        const auto at = static_cast<std::size_t>((frame.Height - 1 - y) * stride + x);
        expected.push_back(at < frame.Pixels.size() ? frame.Pixels[at] : 0);
      }
    }
    EXPECT_EQ(image->pixels, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpReadByQt, ::testing::Values(ReadCase{"AsRead", false}, ReadCase{"Drawn", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pellmire
