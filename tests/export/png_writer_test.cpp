// PNG files read back with libpng's reader, which this program did not write.
#include "export/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/export/export_test_support.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Images go through EncodePng or SavePng, and Decode takes the encoded bytes apart with libpng
// into a ReadBack that the tests compare with the source image. Decode reads from memory: ReadFrom
// serves libpng's requests from a Source, which remembers how far it has got. No conversions are
// asked of libpng, so the pixels compared are the stored ones. The remaining tests cover images
// that must be refused and the replacement of an existing file.
struct ReadBack {
  png_uint_32 width = 0, height = 0;
  int colorType = -1, bitDepth = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;  // tRNS entries
  Bytes pixels;                  // rows top first, as stored
};

// Only points at the file's bytes, so they must outlive the decoding.
struct Source {
  const Bytes* bytes;
  std::size_t at = 0;
};

// libpng's read callback has no way to return a short count, so running out of bytes has to be an
// error. png_error does not return, and the copy below is never reached with too few bytes left.
void ReadFrom(png_structp png, png_bytep into, png_size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (src->at + n > src->bytes->size()) png_error(png, "read past the end");
  std::memcpy(into, src->bytes->data() + src->at, n);
  src->at += n;
}

bool Decode(const Bytes& file, ReadBack& r) {
  Source src{&file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors raised inside libpng come back here with a nonzero value, which turns a damaged file
  // into a false result. By then r may be partly filled.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, ReadFrom);
  png_read_info(png, info);
  r.width = png_get_image_width(png, info);
  r.height = png_get_image_height(png, info);
  r.colorType = png_get_color_type(png, info);
  r.bitDepth = png_get_bit_depth(png, info);
  png_colorp colors = nullptr;
  int n = 0;
  // The colours belong to libpng and go away with the read struct, so they are copied out.
  if (png_get_PLTE(png, info, &colors, &n) != 0) r.palette.assign(colors, colors + n);
  png_bytep alphas = nullptr;
  int na = 0;
  // Without a tRNS chunk alphas stays empty, which is how the tests recognise an opaque image.
  if (png_get_tRNS(png, info, &alphas, &na, nullptr) != 0) r.alphas.assign(alphas, alphas + na);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  r.pixels.resize(rowBytes * r.height);
  std::vector<png_bytep> rows(r.height);
  // libpng wants a pointer for each row. The rows lie end to end, so the result can be compared
  // with PngImage::pixels directly.
  for (png_uint_32 y = 0; y < r.height; ++y) rows[y] = r.pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  // Reads on through the closing chunk, so a file cut off after its pixels fails as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

PngImage Indexed(std::int32_t w, std::int32_t h, bool transparent) {
  PngImage image;
  image.width = w;
  image.height = h;
  // 37 shares no factor with 256, so the first 256 pixels all differ and a swapped pixel shows;
  // pixel 7 is 259 % 256 = 3.
  for (std::int32_t i = 0; i < w * h; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 256));
  // Falls by one per byte and wraps: entry 0 is 255, 254, 253 and entry 1 is 252, 251, 250, so
  // red, green and blue cannot be mixed up unnoticed.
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
    ReadBack r;
    ASSERT_TRUE(Decode(*file, r));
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

TEST(PngWriter, RgbaImageKeepsEveryByte) {
  PngImage image;
  image.kind = PngImage::Kind::Rgba;
  image.width = 3;
  image.height = 2;
  // Six pixels of four bytes. The third is blue with alpha 0 and must keep its blue, and the
  // second keeps 255 beside alpha 128: colours are not multiplied by alpha.
  image.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string why;
  const auto file = EncodePng(image, why);
  ASSERT_TRUE(file) << why;
  ReadBack r;
  ASSERT_TRUE(Decode(*file, r));
  EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(r.pixels, image.pixels);
}

TEST(PngWriter, RefusesWhatCannotBeAPng) {
  struct Row {
    const char* name;
    std::int32_t w, h;
    std::size_t bytes;
  };
  // The first two have no pixels and no bytes, so only the zero side can be the reason; the last
  // needs 3 * 2 = 6 bytes and has 5.
  for (const Row& row : {Row{"no width", 0, 3, 0}, Row{"no height", 3, 0, 0}, Row{"short data", 3, 2, 5}}) {
    SCOPED_TRACE(row.name);
    PngImage image;
    image.width = row.w;
    image.height = row.h;
    image.pixels.assign(row.bytes, 1);
    std::string why;
    EXPECT_FALSE(EncodePng(image, why));
    EXPECT_FALSE(why.empty());
    TempDir dir;
    const WriteResult result = SavePng(image, dir.Path("x.png"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(dir.Entries().empty());  // nothing written, no temporary file left
  }
}

TEST(PngWriter, SavePngReplacesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.Path("f.png");
  // The old file is far longer than a 4 x 4 PNG, so any tail left from it would break the
  // comparison below. That comparison also relies on EncodePng giving the same bytes for the same
  // image.
  testing_support::WriteFileBytes(path, Bytes(100000, 7));
  const PngImage image = Indexed(4, 4, true);
  ASSERT_TRUE(SavePng(image, path).ok);
  std::string why;
  EXPECT_EQ(ReadFileBytes(path), *EncodePng(image, why));
}

}  // namespace
}  // namespace pellmire
