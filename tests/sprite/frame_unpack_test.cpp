// Zero-run unpacking into bottom-up padded rows, and palette conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/frame_unpack.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

struct UnpackCase {
  std::string name;
  Bytes packed;
  std::int32_t width;
  Bytes expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const UnpackCase& c, std::ostream* os) { *os << c.name; }

class UnpackFrameTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackFrameTest, GivesBottomUpPaddedRows) {
  const UnpackCase& c = GetParam();
  EXPECT_EQ(UnpackFrame(c.packed, c.width), c.expected);
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackFrameTest,
    testing::Values(
        // 3 x 2, rows 05 00 00 / 00 07 08: padded to stride 4, bottom row first.
        UnpackCase{"WorkedExample", {0x05, 0x00, 0x03, 0x07, 0x08}, 3, {0x00, 0x07, 0x08, 0x00, 0x05, 0x00, 0x00, 0x00}},
        UnpackCase{"NoZeroBytesDecodeToThemselves", {1, 2, 3, 4, 5, 6, 7, 8}, 4, {5, 6, 7, 8, 1, 2, 3, 4}},
        UnpackCase{"PairZeroZeroAddsNothing", {1, 0, 0, 2, 3, 4}, 4, {1, 2, 3, 4}},
        UnpackCase{"PairZero255Adds255Zeros", {0, 255, 9}, 256, Concat({Zeros(255), {9}})},
        UnpackCase{"EmptyPackedGivesEmptyPixels", {}, 7, {}},
        UnpackCase{"WidthOneGetsThreePadBytesPerRow", {1, 2}, 1, {2, 0, 0, 0, 1, 0, 0, 0}},
        // A short last row is not filled to the width: it comes first, then its full padding.
        UnpackCase{"ShortLastRowComesFirstWithFullPadding", {1, 2, 3, 4, 5}, 3, {4, 5, 0, 1, 2, 3, 0}},
        UnpackCase{"ZeroRunAcrossRowEnds", {7, 0, 5, 8}, 3, {8, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        UnpackCase{"LoneZeroAtEndIsARunOfNothing", {1, 2, 0}, 2, {1, 2, 0, 0}},
        UnpackCase{"WidthZeroGivesNothing", {1, 2, 3}, 0, {}},
        UnpackCase{"NegativeWidthGivesNothing", {1, 2, 3}, -3, {}}),
    [](const testing::TestParamInfo<UnpackCase>& row) { return row.param.name; });

// Reference model: decode straight, then put the rows in front of each other as the format
// describes, one padded row at a time.
Bytes ModelUnpack(const Bytes& packed, std::int32_t width) {
  Bytes decoded;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (packed[i] == 0) {
      if (++i < packed.size()) decoded.insert(decoded.end(), packed[i], 0);
    } else {
      decoded.push_back(packed[i]);
    }
  }
  Bytes out;
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t s = 0; s < decoded.size(); s += w) {
    out.insert(out.begin(), static_cast<std::size_t>(RowPadding(width)), 0);
    const auto first = decoded.begin() + static_cast<std::ptrdiff_t>(s);
    out.insert(out.begin(), first, first + static_cast<std::ptrdiff_t>(std::min(w, decoded.size() - s)));
  }
  return out;
}

TEST(UnpackFrame, AgreesWithTheRowByRowModelOnSizesBeyondSixteenBits) {
  // 181 x 181 is 32761 decoded bytes (33304 padded); 600 x 400 and long packed data go far past
  // what 16-bit positions could count.
  struct Size {
    std::int32_t w, h;
  };
  std::uint32_t seed = 12345;
  for (const Size s : {Size{181, 181}, Size{600, 400}, Size{1, 5000}, Size{37, 23}}) {
    Bytes pixels(static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h));
    for (auto& p : pixels) {
      seed = seed * 1103515245u + 12345u;
      p = (seed >> 16) % 3 == 0 ? 0 : static_cast<std::uint8_t>(seed >> 24);
    }
    const Bytes packed = tools::PackPixels(pixels);
    const Bytes unpacked = UnpackFrame(packed, s.w);
    EXPECT_EQ(unpacked.size(), static_cast<std::size_t>(RowStride(s.w) * s.h)) << s.w << "x" << s.h;
    EXPECT_EQ(unpacked, ModelUnpack(packed, s.w)) << s.w << "x" << s.h;
    // Cut short inside the last row (a run or a literal): the short row comes first.
    const Bytes cut(packed.begin(), packed.end() - 7);
    EXPECT_EQ(UnpackFrame(cut, s.w), ModelUnpack(cut, s.w)) << s.w << "x" << s.h << " cut";
  }
}

TEST(UnpackFrame, LargeFrameOf181SquareIs33304Bytes) {
  const Bytes pixels(181 * 181, 3);
  EXPECT_EQ(UnpackFrame(tools::PackPixels(pixels), 181).size(), 33304u);
}

TEST(DecodedLength, CountsRunsAndLiterals) {
  EXPECT_EQ(DecodedLength(Bytes{}), 0);
  EXPECT_EQ(DecodedLength(Bytes{0, 0}), 0);
  EXPECT_EQ(DecodedLength(Bytes{0}), 0);
  EXPECT_EQ(DecodedLength(Bytes{4, 0, 255, 0, 255, 1}), 512);
}

TEST(ConvertPalette, SwapsRedAndBlueAndZeroesTheFourthByte) {
  EXPECT_EQ(ConvertPalette(Bytes{0x01, 0x02, 0x03, 0x04}), (Bytes{0x03, 0x02, 0x01, 0x00}));
  EXPECT_EQ(ConvertPalette(Bytes{0x10, 0x20, 0x30, 0xFF}), (Bytes{0x30, 0x20, 0x10, 0x00}));
  const Bytes full = ConvertPalette(tools::RampFilePalette());
  ASSERT_EQ(full.size(), 1024u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(full[4 * i], static_cast<std::uint8_t>((i * 7) % 256)) << "blue of entry " << i;
    EXPECT_EQ(full[4 * i + 1], static_cast<std::uint8_t>(255 - i)) << "green of entry " << i;
    EXPECT_EQ(full[4 * i + 2], static_cast<std::uint8_t>(i)) << "red of entry " << i;
    EXPECT_EQ(full[4 * i + 3], 0) << "entry " << i;
  }
}

}  // namespace
}  // namespace pellmire
