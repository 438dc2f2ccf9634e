// The PNG forms read back by Qt's image reader, a decoder we did not write: an indexed image with
// the sprite's 256 colours, index 0 transparent or opaque, every pixel's index, and the sheet's
// cells where its JSON says.
#include <gtest/gtest.h>

#include <QImage>

#include "export/write_export.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::TempDir;

// Exports two frames of different sizes with WriteExport and loads the files as QImage, so that
// kArt is compared with what Qt decodes. One test takes numbered files at double size, with index
// 0 transparent and then opaque; the other takes a sheet at the default scale. The art uses both
// ends of the palette, 0 and 255.
const std::vector<tools::ArtFrame> kArt = {{5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12, 13, 14, 255}, {}},
                                           {2, 2, {9, 0, 0, 9}, {}}};

// A file that is missing or cannot be decoded gives a null image, which the tests check before
// touching any pixel.
QImage Read(const std::string& path) { return QImage(QString::fromStdString(path), "PNG"); }

TEST(PngReadByQt, FramesKeepTheirIndexesColoursAndTransparency) {
  const auto sprite = testing_support::LoadArt(kArt);
  const Bytes file = tools::RampFilePalette();
  TempDir dir;
  for (const bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    GifEncoderState gif;
    ExportJob job{ExportForm::AllPng, dir.Path("f.png"), 1, 2};
    job.png = {opaque, 2};
    ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, {}).ok);
    for (std::size_t k = 0; k < kArt.size(); ++k) {
      const QImage image = Read(dir.Path("f-0" + std::to_string(k + 1) + ".png"));
      ASSERT_FALSE(image.isNull());
      // An indexed image is what gives pixelIndex a meaning below; it lets the test compare
      // indexes and not just the colours they lead to.
      EXPECT_EQ(image.format(), QImage::Format_Indexed8);
      ASSERT_EQ(image.width(), kArt[k].Width * 2);
      ASSERT_EQ(image.height(), kArt[k].Height * 2);
      ASSERT_EQ(image.colorCount(), 256);
      for (int i = 0; i < 256; ++i) {
        const QRgb c = image.color(i);
        const auto at = static_cast<std::size_t>(i) * 4;
        EXPECT_EQ(qRed(c), file[at]);
        EXPECT_EQ(qGreen(c), file[at + 1]);
        EXPECT_EQ(qBlue(c), file[at + 2]);
        // Only index 0 ever loses its alpha, and only in the transparent pass; the other 255
        // entries stay at 255 in both.
        EXPECT_EQ(qAlpha(c), i == 0 && !opaque ? 0 : 255) << i;
      }
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // Halving undoes the scale of 2: in the first frame x 9, y 5 gives 2 * 5 + 4 = 14, the
          // last pixel, 255.
          const auto src = static_cast<std::size_t>(y / 2 * kArt[k].Width + x / 2);
          ASSERT_EQ(image.pixelIndex(x, y), kArt[k].Pixels[src]) << k << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(PngReadByQt, SheetCellsHoldTheirFrames) {
  const auto sprite = testing_support::LoadArt(kArt);
  TempDir dir;
  GifEncoderState gif;
  ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, {ExportForm::SheetPng, dir.Path("s.png"), 1, 2}, {}, {}).ok);
  const QImage sheet = Read(dir.Path("s.png"));
  ASSERT_FALSE(sheet.isNull());
  // Cells of 5 x 3; two columns make the squarest sheet.
  ASSERT_EQ(sheet.width(), 10);
  ASSERT_EQ(sheet.height(), 3);
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 3; ++y) {
      const std::size_t k = x < 5 ? 0 : 1;
      const int cx = x % 5;
      // The second frame covers 2 x 2 of its 5 x 3 cell: x 6, y 1 is its pixel 3, value 9, while x
      // 7 is already padding and must be 0.
      const bool inside = cx < kArt[k].Width && y < kArt[k].Height;
      const int want = inside ? kArt[k].Pixels[static_cast<std::size_t>(y * kArt[k].Width + cx)] : 0;
      ASSERT_EQ(sheet.pixelIndex(x, y), want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pellmire
