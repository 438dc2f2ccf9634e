// A frame's working width and its rows top first, as every writer and the viewer read them.
#include <gtest/gtest.h>

#include "sprite/frame_rows.h"

namespace pellmire {
namespace {

// Checks the stride a frame's pixels imply through a table of named frames, then feeds a stride of
// 4 to a grid built by hand and compares its rows byte for byte.
struct StrideCase {
  const char* name;
  SprFrame frame;
  std::int32_t stride;
};

class FrameStrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(FrameStrideTest, WidensToCoverThePixels) {
  EXPECT_EQ(FrameStride(GetParam().frame), GetParam().stride);
}

// Where the height is positive, the expected stride is the larger of the width and the pixel bytes
// per row: 8 bytes over 2 rows give 4 for width 3, and 12 bytes over 1 row give 12. With no
// pixels, or a height of zero or less, the width stands.
INSTANTIATE_TEST_SUITE_P(Frames, FrameStrideTest,
                         ::testing::Values(StrideCase{"AsRead", {3, 2, 0, 1, Bytes(8)}, 4},
                                           StrideCase{"Drawn", {4, 2, 0, 1, Bytes(8)}, 4},
                                           StrideCase{"MultipleOfFour", {8, 1, 0, 1, Bytes(8)}, 8},
                                           StrideCase{"ShortPixelString", {3, 2, 0, 1, {}}, 3},
                                           StrideCase{"MoreRowsThanTheHeight", {3, 1, 0, 1, Bytes(12)}, 12},
                                           StrideCase{"HeightZeroWithPixels", {3, 0, 0, 1, Bytes(8)}, 3},
                                           StrideCase{"NegativeHeight", {5, -2, 0, 1, Bytes(8)}, 5}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PixelGrid, RowsComeTopFirstAndMissingPixelsReadAsZero) {
  // Rows are stored bottom first, so at stride 4 the bytes 4 5 6 0 are the bottom row and the lone
  // 1 starts the top one.
  const SprFrame frame{3, 2, 0, 1, {4, 5, 6, 0, 1}};  // the top row is cut short
  const PixelGrid grid = BuildPixelGrid(frame, 4);
  std::uint8_t scratch[4];
  const std::uint8_t* top = grid.Row(0, scratch);
  // Compared before the next Row call, which is handed the same scratch buffer and could overwrite
  // this row.
  EXPECT_EQ(Bytes(top, top + 4), (Bytes{1, 0, 0, 0}));
  const std::uint8_t* bottom = grid.Row(1, scratch);
  EXPECT_EQ(Bytes(bottom, bottom + 4), (Bytes{4, 5, 6, 0}));
}

}  // namespace
}  // namespace pellmire
