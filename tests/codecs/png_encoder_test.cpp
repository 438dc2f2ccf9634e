// PNG files read back with libpng's reader, which this program did not write.
#include "codecs/png/png_encoder.h"

#include <png.h>

#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/png_readback.h"

namespace pellmire {
namespace {

PngImage Indexed(std::int32_t w, std::int32_t h, bool transparent) {
  PngImage image;
  image.width = w;
  image.height = h;
  for (std::int32_t i = 0; i < w * h; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 256));
  for (std::size_t i = 0; i < 768; ++i) image.palette[i] = static_cast<std::uint8_t>(255 - i % 256);
  image.transparentIndex0 = transparent;
  return image;
}

TEST(PngWriter, IndexedImagesKeepEveryIndexAndColour) {
  for (const bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "index 0 transparent" : "opaque");
    const PngImage image = Indexed(7, 5, transparent);
    std::string why;
    const auto file = EncodePng(image, why);
    ASSERT_TRUE(file) << why;
    tools::DecodedPng r;
    ASSERT_TRUE(tools::ReadPng(*file, r));
    EXPECT_EQ(r.width, 7u);
    EXPECT_EQ(r.height, 5u);
    EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(r.bitDepth, 8);
    ASSERT_EQ(r.palette.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
      EXPECT_EQ(r.palette[i].red, image.palette[3 * i]);
      EXPECT_EQ(r.palette[i].green, image.palette[3 * i + 1]);
      EXPECT_EQ(r.palette[i].blue, image.palette[3 * i + 2]);
    }
    EXPECT_EQ(r.alphas, transparent ? std::vector<png_byte>{0} : std::vector<png_byte>{});
    EXPECT_EQ(r.pixels, image.pixels);
  }
}

// Images larger than one piece of the parallel compressor, each row behind its filter byte: the
// cuts fall inside rows, at a row's end, inside a row of a one-row image; read back by libpng
// (which checks the zlib stream's checksum), and the same file whatever the thread count.
TEST(PngWriter, LargeIndexedImagesKeepEveryIndexWithAnyThreadCount) {
  struct Row {
    const char* name;
    std::int32_t w, h;
  };
  // 1023 pixels and a filter byte: 1024 bytes a row, so every cut is at a row's end.
  for (const Row& row : {Row{"cuts inside rows", 1000, 300}, Row{"cuts at rows' ends", 1023, 300},
                         Row{"the last piece whole", 1023, 256}, Row{"one row", 300000, 1}}) {
    SCOPED_TRACE(row.name);
    const PngImage image = Indexed(row.w, row.h, true);
    std::string why;
    const auto one = EncodePng(image, why, PngDeflate::Pieces, 1);
    ASSERT_TRUE(one) << why;
    tools::DecodedPng r;
    ASSERT_TRUE(tools::ReadPng(*one, r));
    EXPECT_EQ(r.width, static_cast<png_uint_32>(row.w));
    EXPECT_EQ(r.height, static_cast<png_uint_32>(row.h));
    EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(r.palette.size(), 256u);
    EXPECT_EQ(r.palette[1].red, image.palette[3]);
    EXPECT_EQ(r.alphas, std::vector<png_byte>{0});
    EXPECT_TRUE(r.pixels == image.pixels);
    for (const std::int32_t threads : {2, 7, 15}) {
      EXPECT_TRUE(*EncodePng(image, why, PngDeflate::Pieces, threads) == *one) << threads;
    }
    // libpng's one stream, which thumbnails and numbered frames keep, reads back the same.
    tools::DecodedPng stream;
    ASSERT_TRUE(tools::ReadPng(*EncodePng(image, why), stream));
    EXPECT_TRUE(stream.pixels == image.pixels);
  }
}

// The same rows given in bands (the last one shorter) make the same file, small or large.
PngImage InBands(PngImage image, std::int32_t rows) {
  const auto bandBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(rows);
  for (std::size_t at = 0; at < image.pixels.size(); at += bandBytes) {
    const std::size_t end = std::min(image.pixels.size(), at + bandBytes);
    image.bands.emplace_back(image.pixels.begin() + static_cast<std::ptrdiff_t>(at), image.pixels.begin() + static_cast<std::ptrdiff_t>(end));
  }
  image.bandRows = rows;
  image.pixels.clear();
  return image;
}

TEST(PngWriter, RowsInBandsMakeTheSameFile) {
  for (const PngImage& image : {Indexed(7, 5, true), Indexed(1000, 300, false)}) {
    SCOPED_TRACE(image.width);
    std::string why;
    const auto whole = EncodePng(image, why, PngDeflate::Pieces, 4);
    ASSERT_TRUE(whole) << why;
    for (const std::int32_t rows : {1, 2, 7, 300}) {
      const auto banded = EncodePng(InBands(image, rows), why, PngDeflate::Pieces, 4);
      ASSERT_TRUE(banded) << why;
      EXPECT_TRUE(*banded == *whole) << rows << " rows a band";
    }
  }
}

TEST(PngWriter, RgbaImageKeepsEveryByte) {
  PngImage image;
  image.kind = PngImage::Kind::Rgba;
  image.width = 3;
  image.height = 2;
  image.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string why;
  const auto file = EncodePng(image, why);
  ASSERT_TRUE(file) << why;
  tools::DecodedPng r;
  ASSERT_TRUE(tools::ReadPng(*file, r));
  EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(r.pixels, image.pixels);
}

TEST(PngWriter, RefusesWhatCannotBeAPng) {
  struct Row {
    const char* name;
    std::int32_t w, h;
    std::size_t bytes;
  };
  for (const Row& row : {Row{"no width", 0, 3, 0}, Row{"no height", 3, 0, 0}, Row{"short data", 3, 2, 5}}) {
    SCOPED_TRACE(row.name);
    PngImage image;
    image.width = row.w;
    image.height = row.h;
    image.pixels.assign(row.bytes, 1);
    std::string why;
    EXPECT_FALSE(EncodePng(image, why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(PngWriter, RefusesBandsThatDoNotHoldTheRows) {
  struct Row {
    const char* name;
    std::int32_t bandRows;
    std::vector<std::size_t> sizes;  // of the bands of a 3 x 3 image
  };
  for (const Row& row : {Row{"a band short", 2, {6, 2}}, Row{"a band missing", 2, {6}},
                         Row{"a band too many", 2, {6, 3, 3}}, Row{"no rows a band", 0, {9}}}) {
    SCOPED_TRACE(row.name);
    PngImage image;
    image.width = 3;
    image.height = 3;
    for (const std::size_t size : row.sizes) image.bands.emplace_back(size, 1);
    image.bandRows = row.bandRows;
    std::string why;
    EXPECT_FALSE(EncodePng(image, why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace pellmire
