// The BMP writer: every header field for the cases that matter, the palette and pixel data as
// stored, completed to a full image when the frame's pixel string falls short.
#include <gtest/gtest.h>

#include "codecs/bmp/bmp_file.h"
#include "sprite/frame_unpack.h"
#include "tests/support/test_support.h"
#include "tools/bmp_header.h"

namespace pellmire {
namespace {

using testing_support::FrameAsRead;

// Checks the bytes of BmpFileBytes against a table of cases that give the expected width, height,
// pixel data size and file size. The parameterised test builds the sprite header itself, gets the
// file through Bmp, then compares it front to back: headers, palette, pixel data. Bmp turns a
// failed write into a test failure that carries the writer's reason, and hands back an empty byte
// string so that the caller's own size check stops the test. Drawn widens a frame's stored width
// to its stride, and the last test uses it to show that a width already on the stride gives one
// and the same file.
Bytes Bmp(const SprHeader& header, const SprFrame& frame) {
  std::string why;
  const auto bytes = BmpFileBytes(header, frame, why);
  EXPECT_TRUE(bytes) << why;
  return bytes.value_or(Bytes{});
}

struct BmpCase {
  const char* name;
  bool palette;  // the ramp palette, or none (a sprite whose signature did not match)
  SprFrame frame;
  std::int32_t width, height;
  std::uint32_t imageSize, fileSize;
};

class BmpFields : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFields, HeaderFieldsPaletteAndPixels) {
  const BmpCase& c = GetParam();
  const SprHeader header{1, c.palette ? ConvertPalette(tools::RampFilePalette()) : Bytes{}};
  const Bytes f = Bmp(header, c.frame);
  const auto p = static_cast<std::uint32_t>(header.Palette.size());
  // Must stop the test on a mismatch: the slices below reach 54 + p bytes into f, past the end of
  // a file that came out short.
  ASSERT_EQ(f.size(), c.fileSize);
  EXPECT_EQ(tools::ReadBmpHeaders(f), tools::IndexedBmpHeaders(c.width, c.height, p, c.imageSize));
  EXPECT_EQ(Bytes(f.begin() + 54, f.begin() + 54 + p), header.Palette);
  Bytes pixels = c.frame.Pixels;
  // Missing pixels are expected as zeros: the 1001x200 case has a stride of 1004, so its one byte
  // 7 is followed by 200,799 zeros.
  pixels.resize(c.imageSize, 0);
  EXPECT_EQ(Bytes(f.begin() + 54 + p, f.end()), pixels);
}

SprFrame Drawn(SprFrame f) {
  f.Width = static_cast<std::int32_t>(RowStride(f.Width));
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpFields,
    ::testing::Values(
        BmpCase{"Undrawn3x2", true, FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6}), 3, 2, 8, 1086},
        BmpCase{"Drawn3x2ShowsItsStride", true, Drawn(FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6})), 4, 2, 8, 1086},
        BmpCase{"FourWideDrawnOrNot", true, Drawn(FrameAsRead(4, 1, {1, 2, 3, 4})), 4, 1, 4, 1082},
        BmpCase{"Empty0x0", true, SprFrame{}, 0, 0, 0, 1078},
        BmpCase{"NoPalette", false, FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6}), 3, 2, 8, 62},
        BmpCase{"PackedSizeZeroIsPadded", true, SprFrame{3, 2, 0, 1, {}}, 3, 2, 8, 1086},
        BmpCase{"CutShortRowIsPadded", true, SprFrame{5, 3, 0, 1, {1, 2, 3}}, 5, 3, 24, 1102},
        BmpCase{"LargeEmptyFrameIsPaddedPieceByPiece", true, SprFrame{1001, 200, 0, 1, {7}}, 1001, 200, 200800,
                201878}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BmpWriter, FourWideFrameGivesOneFileDrawnOrNot) {
  const SprHeader header{1, ConvertPalette(tools::RampFilePalette())};
  const SprFrame frame = FrameAsRead(4, 1, {1, 2, 3, 4});
  EXPECT_EQ(Bmp(header, frame), Bmp(header, Drawn(frame)));
}

}  // namespace
}  // namespace pellmire
