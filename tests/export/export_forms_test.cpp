// The table of export forms, the frame-parallel writers against one-by-one encoding, and the PNG
// forms read back with libpng.
#include <png.h>

#include <cstring>

#include <gtest/gtest.h>

#include "export/export_forms.h"
#include "export/write_export.h"
#include "parallel/in_order.h"
#include "codecs/gif/gif_files.h"
#include "codecs/png/png_frames.h"
#include "tests/support/test_support.h"
#include "tools/png_readback.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

TEST(ExportForms, TheDialogIsMadeFromTheTable) {
  const std::vector<std::pair<int, std::string>> entries = {
      {1, "bmp"}, {2, "gif89a"}, {3, "gif87a"}, {4, "all-bmp"}, {5, "all-gif89a"}, {6, "all-gif87a"},
      {7, "anim-transparent"}, {8, "anim-opaque"}};
  for (const auto& [index, name] : entries) {
    const ExportFormInfo* entry = DialogEntry(index);
    ASSERT_NE(entry, nullptr) << index;
    EXPECT_EQ(static_cast<int>(entry->form), index);
    EXPECT_EQ(entry->name, name);
    EXPECT_EQ(FormNamed(name), entry);
  }
  for (int index : {0, 9, 10, 11, -1}) EXPECT_EQ(DialogEntry(index), nullptr) << index;
  for (const char* png : {"png", "all-png", "sheet-png"}) {
    ASSERT_NE(FormNamed(png), nullptr) << png;
    EXPECT_EQ(FormNamed(png)->dialogLabel, nullptr) << png;
  }
}

// Skipping images moves the count as encoding them does, so the next image's bytes are the same,
// the image that wraps the count past 511 among them.
TEST(FrameParallelCount, SkippingIsEncodingEmptyImages) {
  EXPECT_EQ(ImageCountAfter(0, 511), 511);
  EXPECT_EQ(ImageCountAfter(0, 512), 258);
  EXPECT_EQ(ImageCountAfter(511, 1), 258);
  EXPECT_EQ(ImageCountAfter(400, 112 + 254), 258);
  Bytes cells(18);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>((i * i + i) % 4);
  const PixelGrid grid = PixelGrid::TopDown(cells, 6, 3, 6);
  for (const std::int32_t start : {0, 100, 300, 511}) {
    for (const std::int64_t k : {0, 1, 200, 211, 510, 511, 512, 766, 1100}) {
      GifEncoderState skipped, encoded;
      skipped.SkipImages(start);
      ASSERT_EQ(skipped.ImageCount(), start);
      Bytes scratch;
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

// The viewer's shared state starts anywhere: the parallel writer's file and the state's count
// afterwards are those of encoding the frames one by one.
// Small sprites take the parallel path too.
class FrameParallel : public ::testing::Test {
 protected:
  void SetUp() override { SetPixelsPerThread(1); }
  void TearDown() override { SetPixelsPerThread(1 << 20); }
};

TEST_F(FrameParallel, AnimationAndBatchMatchOneByOneFromAnyCount) {
  std::vector<tools::ArtFrame> art;
  for (int f = 0; f < 700; ++f) {
    Bytes pixels(7 * 5);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(f) * 3) % 9);
    art.push_back({7, 5, pixels, {}});
  }
  const auto sprite = testing_support::LoadArt(art);
  TempDir dir;
  for (const std::int32_t start : {77, 400}) {
    SCOPED_TRACE(start);
    GifEncoderState serial, parallel;
    serial.SkipImages(start);
    parallel.SkipImages(start);
    int yields = 0;
    ASSERT_TRUE(testing_support::WriteAnimation(serial, sprite.header, sprite.frames, dir.Path("one.gif"), 700, true, {}).ok);
    ASSERT_TRUE(testing_support::WriteAnimation(parallel, sprite.header, sprite.frames, dir.Path("many.gif"), 700, true,
                                [&yields] { ++yields; }, 8)
                    .ok);
    EXPECT_EQ(ReadFileBytes(dir.Path("one.gif")), ReadFileBytes(dir.Path("many.gif")));
    EXPECT_EQ(yields, 700);
    EXPECT_EQ(parallel.ImageCount(), serial.ImageCount());

    ExportJob job{ExportForm::AllGifTransparent, dir.Path("p.gif"), 1, 700};
    job.threads = 8;
    ASSERT_TRUE(WriteExport(parallel, sprite.header, sprite.frames, job, {}, {}).ok);
    for (std::int32_t k = 0; k < 700; ++k) {
      std::string why;
      const auto model = FrameGifBytes(serial, sprite.header, sprite.frames[static_cast<std::size_t>(k)], true, why);
      ASSERT_TRUE(model) << why;
      char name[32];
      std::snprintf(name, sizeof name, "p-%02d.gif", k + 1);
      ASSERT_EQ(ReadFileBytes(dir.Path(name)), *model) << name;
    }
    EXPECT_EQ(parallel.ImageCount(), serial.ImageCount());
  }
}

// A batch that fails at a frame whose file cannot be opened stops there, and that frame does
// not count as encoded, like the one-by-one writer.
TEST_F(FrameParallel, BatchStopsAtTheFirstFailureInFrameOrder) {
  std::vector<tools::ArtFrame> art(300, {40, 40, Bytes(1600, 5), {}});
  const auto sprite = testing_support::LoadArt(art);
  // Written in order by the calling thread, or by the threads that made them (the converter).
  for (const bool onWorkers : {false, true}) {
    SCOPED_TRACE(onWorkers ? "files on workers" : "files in order");
    TempDir dir;
    std::filesystem::create_directory(dir.Path("b-120.gif"));  // a folder where frame 120's file goes
    GifEncoderState gif;
    ExportJob job{ExportForm::AllGifTransparent, dir.Path("b.gif"), 1, 300};
    job.threads = 6;
    job.filesOnWorkers = onWorkers;
    std::vector<std::string> written;
    const WriteResult r = WriteExport(gif, sprite.header, sprite.frames, job, {}, [&](const std::string& p) { written.push_back(p); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.path, dir.Path("b-120.gif"));
    ASSERT_EQ(written.size(), 119u);
    EXPECT_EQ(written.back(), dir.Path("b-119.gif"));
    EXPECT_EQ(gif.ImageCount(), 119);
    if (!onWorkers) {
      EXPECT_EQ(dir.Entries().size(), 120u);  // 119 files and the folder
    }
  }
}


// Frames of odd widths (padding columns in memory), one with a short last row.
const std::vector<tools::ArtFrame> kArt = {
    {3, 2, {1, 2, 3, 4, 5, 6}, {}}, {5, 3, {0, 9, 9, 0, 7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2}, {}}, {1, 1, {200}, {}}};

TEST(PngForms, FramesAreTheirTrueWidthEnlargedPixelForPixel) {
  const auto sprite = testing_support::LoadArt(kArt);
  TempDir dir;
  for (const bool opaque : {false, true}) {
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(std::to_string(scale) + (opaque ? " opaque" : " transparent"));
      GifEncoderState gif;
      ExportJob job{ExportForm::AllPng, dir.Path("f.png"), 1, 3};
      job.png = {opaque, scale};
      ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, {}).ok);
      for (std::size_t k = 0; k < kArt.size(); ++k) {
        tools::DecodedPng r;
        ASSERT_TRUE(tools::ReadPng(ReadFileBytes(dir.Path("f-0" + std::to_string(k + 1) + ".png")), r));
        const tools::ArtFrame& a = kArt[k];
        ASSERT_EQ(r.width, static_cast<png_uint_32>(a.Width * scale));
        ASSERT_EQ(r.height, static_cast<png_uint_32>(a.Height * scale));
        EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(r.bitDepth, 8);
        ASSERT_EQ(r.palette.size(), 256u);
        const Bytes file = tools::RampFilePalette();
        for (std::size_t i = 0; i < 256; ++i) {
          EXPECT_EQ(r.palette[i].red, file[4 * i]);
          EXPECT_EQ(r.palette[i].green, file[4 * i + 1]);
          EXPECT_EQ(r.palette[i].blue, file[4 * i + 2]);
        }
        EXPECT_EQ(r.alphas, opaque ? std::vector<png_byte>{} : std::vector<png_byte>{0});
        for (png_uint_32 y = 0; y < r.height; ++y) {
          for (png_uint_32 x = 0; x < r.width; ++x) {
            const std::size_t src = (y / static_cast<png_uint_32>(scale)) * static_cast<std::size_t>(a.Width) + x / static_cast<png_uint_32>(scale);
            ASSERT_EQ(r.pixels[y * r.width + x], a.Pixels[src]) << k << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PngForms, SheetCellsAndTheirJson) {
  const auto sprite = testing_support::LoadArt(kArt);
  TempDir dir;
  GifEncoderState gif;
  ExportJob job{ExportForm::SheetPng, dir.Path("walk.png"), 1, 3};
  job.png.scale = 2;
  std::vector<std::string> written;
  ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, [&](const std::string& p) { written.push_back(p); }).ok);
  EXPECT_EQ(written, (std::vector<std::string>{dir.Path("walk.png"), dir.Path("walk.json")}));
  // Cells of 10 x 6 (the largest frame, doubled); two columns make the squarest sheet.
  tools::DecodedPng r;
  ASSERT_TRUE(tools::ReadPng(ReadFileBytes(dir.Path("walk.png")), r));
  EXPECT_EQ(r.width, 20u);
  EXPECT_EQ(r.height, 12u);
  const std::vector<std::array<int, 3>> origins = {{0, 0, 0}, {1, 10, 0}, {2, 0, 6}};
  for (const auto& [k, x0, y0] : origins) {
    const tools::ArtFrame& a = kArt[static_cast<std::size_t>(k)];
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool inside = x < a.Width * 2 && y < a.Height * 2;
        const std::uint8_t want = inside ? a.Pixels[static_cast<std::size_t>(y / 2 * a.Width + x / 2)] : 0;
        ASSERT_EQ(r.pixels[static_cast<std::size_t>((y0 + y) * 20 + x0 + x)], want) << k << " at " << x << "," << y;
      }
    }
  }
  const Bytes json = ReadFileBytes(dir.Path("walk.json"));
  EXPECT_EQ(std::string(json.begin(), json.end()),
            "{\"frames\": [\n"
            "  {\"filename\": \"walk-01\", \"number\": 1, \"frame\": {\"x\": 0, \"y\": 0, \"w\": 6, \"h\": 4}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 6, \"h\": 4}, \"sourceSize\": {\"w\": 6, \"h\": 4}},\n"
            "  {\"filename\": \"walk-02\", \"number\": 2, \"frame\": {\"x\": 10, \"y\": 0, \"w\": 10, \"h\": 6}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 10, \"h\": 6}, \"sourceSize\": {\"w\": 10, \"h\": 6}},\n"
            "  {\"filename\": \"walk-03\", \"number\": 3, \"frame\": {\"x\": 0, \"y\": 6, \"w\": 2, \"h\": 2}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 2, \"h\": 2}, \"sourceSize\": {\"w\": 2, \"h\": 2}}\n"
            "],\n\"meta\": {\"app\": \"pellmire-export\", \"image\": \"walk.png\", \"format\": \"I8\", \"size\": {\"w\": 20, \"h\": 12}, \"scale\": \"2\"}\n}\n");
}

TEST(PngForms, EmptyFramesAreRefusedInWords) {
  const auto sprite = testing_support::LoadArt({{0, 0, {}, {}}});
  TempDir dir;
  GifEncoderState gif;
  const WriteResult png = WriteExport(gif, sprite.header, sprite.frames, {ExportForm::Png, dir.Path("e.png"), 1, 1}, {}, {});
  EXPECT_FALSE(png.ok);
  EXPECT_EQ(png.reason, "frame 1 is 0 x 0 pixels; a PNG image needs at least one");
  const WriteResult sheet = WriteExport(gif, sprite.header, sprite.frames, {ExportForm::SheetPng, dir.Path("s.png"), 1, 1}, {}, {});
  EXPECT_FALSE(sheet.ok);
  EXPECT_EQ(sheet.reason, "every frame is empty");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pellmire
