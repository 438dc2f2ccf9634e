// The GIF code stream: the worked examples, the row-wise and full-dictionary clear codes, the
// sub-block boundaries and the image-count wrap, each checked by its codes and by giflib.
#include <gtest/gtest.h>

#include <stdexcept>

#include "codecs/gif/gif_code_stream.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/gif/lzw_dictionary.h"
#include "tests/support/test_support.h"
#include "tools/gif_readback.h"

namespace pellmire {
namespace {

using testing_support::GridOf;
using testing_support::OwnedGrid;
using testing_support::RowWithoutRepeatedPairs;
using testing_support::ReadCodes;

// Encodes small pixel grids and checks the resulting GIF image data as exact bytes, as the list of
// codes ReadCodes extracts, or through giflib. One Encode overload works on a state the caller
// keeps, the other starts a new state for each call. The difference matters because the state
// counts images: the count goes from 511 back to 258, and the image that causes this carries an
// extra clear code. Tests of the wrap therefore keep one state, while the rest use new ones or
// work on the code stream directly.
Bytes Encode(GifEncoderState& gif, const OwnedGrid& g) {
  Bytes out;
  gif.EncodeImage(g.view(), g.width, g.height, out);
  return out;
}

Bytes Encode(const std::vector<Bytes>& rows) {
  GifEncoderState gif;
  return Encode(gif, GridOf(rows));
}

struct WorkedExample {
  const char* name;
  std::vector<Bytes> rows;
  std::vector<std::uint16_t> codes;
  // The code size 8, then each sub-block as a length and its data, then a 0. OnePixel packs 256, 5
  // and 257 at nine bits each, lowest bit first: 27 bits fill four bytes, 00 0B 04 04, where 0B is
  // the top bit of 256 followed by 5 shifted up by one.
  Bytes bytes;
};

class GifWorkedExamples : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(GifWorkedExamples, GiveExactlyTheirCodesAndBytes) {
  const WorkedExample& ex = GetParam();
  const Bytes out = Encode(ex.rows);
  EXPECT_EQ(out, ex.bytes);
  EXPECT_EQ(ReadCodes(out).codes, ex.codes);
}

// In RunOfFour a decoder reads 7, then 7, which defines 258; code 259 is the entry just being
// defined, so it means the previous string plus its own first pixel, 7 7, making four pixels.
// HeightZero has an end code but no clear, as the clear is written at the start of each row;
// TwoRowsEachCleared shows the second one.
INSTANTIATE_TEST_SUITE_P(
    CodeStream, GifWorkedExamples,
    ::testing::Values(
        WorkedExample{"OnePixel", {{5}}, {256, 5, 257}, {0x08, 0x04, 0x00, 0x0B, 0x04, 0x04, 0x00}},
        WorkedExample{"RunOfFour", {{7, 7, 7, 7}}, {256, 7, 7, 259, 257},
                      {0x08, 0x06, 0x00, 0x0F, 0x1C, 0x18, 0x18, 0x10, 0x00}},
        WorkedExample{"PixelThenZeros", {{5, 0, 0, 0}}, {256, 5, 0, 259, 257},
                      {0x08, 0x06, 0x00, 0x0B, 0x00, 0x18, 0x18, 0x10, 0x00}},
        WorkedExample{"ThreeDistinct", {{1, 2, 3}}, {256, 1, 2, 3, 257},
                      {0x08, 0x06, 0x00, 0x03, 0x08, 0x18, 0x10, 0x10, 0x00}},
        WorkedExample{"HeightZero", {}, {257}, {0x08, 0x02, 0x01, 0x01, 0x00}},
        WorkedExample{"TwoRowsEachCleared", {{1, 2, 3, 0}, {4, 5, 6, 0}}, {256, 1, 2, 3, 0, 256, 4, 5, 6, 0, 257},
                      {0x08, 0x0D, 0x00, 0x03, 0x08, 0x18, 0x00, 0x00, 0x20, 0x81, 0x02, 0x06, 0x00, 0x04, 0x04,
                       0x00}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(GifEncoder, PowerOfTwoCoversZeroToThirtyOneOnly) {
  EXPECT_EQ(lzw::PowerOfTwo(0), 1);
  EXPECT_EQ(lzw::PowerOfTwo(8), 256);
  // Bit 31 is the sign bit of a 32-bit integer, so the largest accepted exponent gives a negative
  // result.
  EXPECT_EQ(lzw::PowerOfTwo(31), INT32_MIN);
  EXPECT_THROW(lzw::PowerOfTwo(32), std::out_of_range);
  EXPECT_THROW(lzw::PowerOfTwo(-1), std::out_of_range);
}

TEST(GifEncoder, PutCodeAppendsLowBitsAndNothingForZeroBits) {
  lzw::CodeStream stream;
  lzw::Dictionary dictionary;
  // A bit count of zero or below is accepted and appends nothing, whatever the code.
  stream.PutCode(0x1FF, 0);
  stream.PutCode(0x1FF, -3);
  EXPECT_EQ(stream.PendingBits(), 0);
  lzw::EmitClear(dictionary, stream);
  EXPECT_EQ(stream.PendingBits(), 9);
  // Takes just the low three bits of the code, so the pending count goes from 9 to 12.
  stream.PutCode(0x7FFF, 3);
  EXPECT_EQ(stream.PendingBits(), 12);
  // 256 then 0b111, least significant bit first: 0x00, then bit 0 of 256's ninth bit and 111.
  Bytes out;
  stream.Finish(out);
  // Twelve bits take two bytes, with the last four bits left 0. The leading 2 is the sub-block's
  // length: Finish does not write the code size.
  EXPECT_EQ(out, (Bytes{2, 0x00, 0x0F, 0}));
}

TEST(GifEncoder, KeysOfDifferentSplitsStayApart) {
  // (1, 23) and (12, 3) would share the key "123" without the three-digit pieces.
  const Bytes out = Encode({{9, 1, 23, 9, 12, 3, 9, 1, 23, 9, 12, 3}});
  std::string error;
  // Wraps the code stream in a minimal 12x1 GIF so giflib can decode it. The colour table is all
  // zeros, which does no harm since indexes are compared, not colours.
  const Bytes file = [&] {
    Bytes f = {'G', 'I', 'F', '8', '7', 'a', 12, 0, 1, 0, 0xF7, 0, 0};
    f.resize(f.size() + 768, 0);
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, 12, 0, 1, 0, 0x07});
    f.insert(f.end(), out.begin(), out.end());
    f.push_back(0x3B);
    return f;
  }();
  const auto decoded = tools::ReadGif(file, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->images.at(0).pixels, (Bytes{9, 1, 23, 9, 12, 3, 9, 1, 23, 9, 12, 3}));
}

TEST(GifEncoder, FullDictionaryWritesThePendingCodeThenAClear) {
  // Without repeated pairs no string is ever found in the dictionary, so each pixel is a miss and
  // gives a code of its own. Of the 300 pixels, 254 come before the second clear and 46 after it.
  const Bytes row = RowWithoutRepeatedPairs(300);
  const auto codes = ReadCodes(Encode({row})).codes;
  // Clear, then 254 pixel codes (entries 258..510), then the clear at the 254th miss.
  ASSERT_GT(codes.size(), 256u);
  EXPECT_EQ(codes[0], 256);
  EXPECT_EQ(codes[255], 256) << "the miss that finds 253 entries is followed by a clear code";
  for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
    if (i != 255) {
      EXPECT_LT(codes[i], 256) << "every other code is a single pixel, at " << i;
    }
  }
  EXPECT_EQ(codes.back(), 257);
  // Entries stop at 510, so every code fits in nine bits.
  for (const auto c : codes) EXPECT_LE(c, 510);
}

TEST(GifEncoder, SubBlocksSplitAtTwoHundredFiftyFiveDataBytes) {
  struct Case {
    std::size_t width;
    std::vector<std::size_t> blocks;
  };
  // 224 pixels: 226 codes = 2034 bits = 255 bytes; 225 pixels: 227 codes = 256 bytes.
  for (const Case& c : {Case{224, {255}}, Case{225, {255, 1}}}) {
    const Bytes out = Encode({RowWithoutRepeatedPairs(c.width)});
    const auto stream = ReadCodes(out);
    EXPECT_EQ(stream.blockSizes, c.blocks) << c.width << " pixels";
    // One code per pixel, plus the clear at the start and the end code.
    EXPECT_EQ(stream.codes.size(), c.width + 2);
    // The stream read must end exactly where the output does, with nothing left after the closing
    // 0.
    EXPECT_EQ(stream.length, out.size());
  }
}

TEST(GifEncoder, ImageCountWrapsFrom512To258WithAClearBeforeTheEnd) {
  GifEncoderState gif;
  const OwnedGrid pixel = GridOf({{5}});
  const Bytes plain = {0x08, 0x04, 0x00, 0x0B, 0x04, 0x04, 0x00};
  for (int i = 1; i <= 511; ++i) {
    ASSERT_EQ(Encode(gif, pixel), plain) << "image " << i;
  }
  EXPECT_EQ(gif.ImageCount(), 511);
  // The 512th image has its clear after the pixel's code and before the end code.
  EXPECT_EQ(ReadCodes(Encode(gif, pixel)).codes, (std::vector<std::uint16_t>{256, 5, 256, 257}));
  EXPECT_EQ(gif.ImageCount(), 258);
  // From then on every 254th image: the 766th is the next.
  for (int i = 513; i < 766; ++i) ASSERT_EQ(Encode(gif, pixel), plain) << "image " << i;
  EXPECT_EQ(ReadCodes(Encode(gif, pixel)).codes, (std::vector<std::uint16_t>{256, 5, 256, 257}));
}

// Skipping images moves the count as encoding them does, so the next image's bytes are the same,
// the image that wraps the count past 511 among them.
TEST(GifEncoder, SkippingImagesIsEncodingEmptyImages) {
  EXPECT_EQ(ImageCountAfter(0, 511), 511);
  EXPECT_EQ(ImageCountAfter(0, 512), 258);
  EXPECT_EQ(ImageCountAfter(511, 1), 258);
  // Two wraps in one step: 400 + 112 reaches 512 and becomes 258, and another 254 does the same
  // again.
  EXPECT_EQ(ImageCountAfter(400, 112 + 254), 258);
  Bytes cells(18);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>((i * i + i) % 4);
  const PixelGrid grid = PixelGrid::TopDown(cells, 6, 3, 6);
  for (const std::int32_t start : {0, 100, 300, 511}) {
    // The pairs include sums that stop at 511, such as 300 + 211, where the image encoded next
    // must wrap, and sums such as 0 + 1100 that pass several wraps.
    for (const std::int64_t k : {0, 1, 200, 211, 510, 511, 512, 766, 1100}) {
      GifEncoderState skipped, encoded;
      // Skipping in two steps, first start and then k, also shows that skips add up.
      skipped.SkipImages(start);
      ASSERT_EQ(skipped.ImageCount(), start);
      Bytes scratch;
      // Empty images advance the count just as drawn ones do. Their bytes are discarded; what
      // counts is the state they leave behind.
      for (std::int64_t i = 0; i < start + k; ++i) encoded.EncodeImage(PixelGrid(), 0, 0, scratch);
      skipped.SkipImages(k);
      ASSERT_EQ(skipped.ImageCount(), encoded.ImageCount()) << start << " + " << k;
      EXPECT_EQ(skipped.ImageCount(), ImageCountAfter(start, k));
      Bytes a, b;
      skipped.EncodeImage(grid, 6, 3, a);
      encoded.EncodeImage(grid, 6, 3, b);
      EXPECT_EQ(a, b) << start << " + " << k;
    }
  }
}

TEST(GifEncoder, GridSmallerThanTheImageIsRefused) {
  GifEncoderState gif;
  const OwnedGrid g = GridOf({{1, 2}});
  Bytes out;
  // The grid is 2x1. Width and height are each exceeded on their own, so both limits are shown to
  // be checked.
  EXPECT_THROW(gif.EncodeImage(g.view(), 3, 1, out), std::invalid_argument);
  EXPECT_THROW(gif.EncodeImage(g.view(), 2, 2, out), std::invalid_argument);
}

}  // namespace
}  // namespace pellmire
