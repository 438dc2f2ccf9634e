// The BMP writer: every header field for the cases that matter, and the pixel data completed to
// a full image when the frame's pixel string falls short.
#include <gtest/gtest.h>

#include "codecs/bmp/bmp_file.h"
#include "sprite/frame_unpack.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::FrameAsRead;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

std::uint32_t U32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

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
  TempDir dir;
  const std::string path = dir.Path("frame.bmp");
  ASSERT_TRUE(testing_support::WriteBmp(header, c.frame, path).ok);
  const Bytes f = ReadFileBytes(path);
  const auto p = static_cast<std::uint32_t>(header.Palette.size());
  ASSERT_EQ(f.size(), c.fileSize);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(U32(f, 2), c.fileSize);
  EXPECT_EQ(U32(f, 6), 0u);
  EXPECT_EQ(U32(f, 10), 54 + p);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(static_cast<std::int32_t>(U32(f, 18)), c.width);
  EXPECT_EQ(static_cast<std::int32_t>(U32(f, 22)), c.height);
  EXPECT_EQ(U16(f, 26), 1);
  EXPECT_EQ(U16(f, 28), 8);
  EXPECT_EQ(U32(f, 30), 0u);
  EXPECT_EQ(U32(f, 34), c.imageSize);
  EXPECT_EQ(U32(f, 38), 0u);
  EXPECT_EQ(U32(f, 42), 0u);
  EXPECT_EQ(U32(f, 46), 256u);
  EXPECT_EQ(U32(f, 50), 0u);
  EXPECT_EQ(Bytes(f.begin() + 54, f.begin() + 54 + p), header.Palette);
  Bytes pixels = c.frame.Pixels;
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
  TempDir dir;
  ASSERT_TRUE(testing_support::WriteBmp(header, frame, dir.Path("as-read.bmp")).ok);
  ASSERT_TRUE(testing_support::WriteBmp(header, Drawn(frame), dir.Path("drawn.bmp")).ok);
  EXPECT_EQ(ReadFileBytes(dir.Path("as-read.bmp")), ReadFileBytes(dir.Path("drawn.bmp")));
}

}  // namespace
}  // namespace pellmire
