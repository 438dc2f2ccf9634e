// The table of export forms, and the PNG forms read back with libpng.
#include <png.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "export/write_export.h"
#include "tests/support/test_support.h"
#include "tools/png_readback.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// The dialog's index is the form's own enum value, 1 to 8, so the two can't be renumbered
// separately. The list is written out by hand rather than read from the table, so a changed value
// or name in the table fails here.
TEST(ExportForms, TheDialogIsMadeFromTheTable) {
  const std::vector<std::pair<int, std::string>> entries = {
      {1, "bmp"}, {2, "gif89a"}, {3, "gif87a"}, {4, "all-bmp"}, {5, "all-gif89a"}, {6, "all-gif87a"},
      {7, "anim-transparent"}, {8, "anim-opaque"}};
  for (const auto& [index, name] : entries) {
    const ExportFormInfo* entry = DialogEntry(index);
    ASSERT_NE(entry, nullptr) << index;
    EXPECT_EQ(static_cast<int>(entry->form), index);
    EXPECT_EQ(entry->name, name);
    // Both sides are pointers: lookup by name and lookup by index must lead to the very same table
    // entry, not merely an equal one.
    EXPECT_EQ(FormNamed(name), entry);
  }
  // Indexes on either side of 1 to 8 must give null, never a neighbouring entry.
  for (int index : {0, 9, 10, 11, -1}) EXPECT_EQ(DialogEntry(index), nullptr) << index;
  // These forms are found by name like the others, but their null label goes with having no place
  // in the dialog.
  for (const char* png : {"png", "all-png", "sheet-png"}) {
    ASSERT_NE(FormNamed(png), nullptr) << png;
    EXPECT_EQ(FormNamed(png)->dialogLabel, nullptr) << png;
  }
}

// Frames of odd widths (padding columns in memory), one with a short last row.
const std::vector<tools::ArtFrame> kArt = {
    {3, 2, {1, 2, 3, 4, 5, 6}, {}}, {5, 3, {0, 9, 9, 0, 7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2}, {}}, {1, 1, {200}, {}}};

// Four runs, transparent and opaque at scales 1 and 3, write the same three names into one folder,
// so each later run has to replace the files of the one before.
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
        // File numbers start at 1 while k starts at 0. The literal 0 in the name holds for up to
        // nine frames, and kArt has three.
        ASSERT_TRUE(tools::ReadPng(ReadFileBytes(dir.Path("f-0" + std::to_string(k + 1) + ".png")), r));
        const tools::ArtFrame& a = kArt[k];
        // The first frame is 3 pixels wide, so at scale 3 the file must say 9; a row padded to 4
        // bytes would give 12.
        ASSERT_EQ(r.width, static_cast<png_uint_32>(a.Width * scale));
        ASSERT_EQ(r.height, static_cast<png_uint_32>(a.Height * scale));
        EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(r.bitDepth, 8);
        // Asserted rather than expected, because the loop below indexes all 256 entries.
        ASSERT_EQ(r.palette.size(), 256u);
        const Bytes file = tools::RampFilePalette();
        for (std::size_t i = 0; i < 256; ++i) {
          // The file palette has four bytes an entry: red, green, blue and a fourth that is not
          // compared. Entry 2 is read from bytes 8, 9 and 10.
          EXPECT_EQ(r.palette[i].red, file[4 * i]);
          EXPECT_EQ(r.palette[i].green, file[4 * i + 1]);
          EXPECT_EQ(r.palette[i].blue, file[4 * i + 2]);
        }
        // A PNG may list alphas for its first palette entries alone, and the rest then count as
        // opaque. A single 0 therefore makes index 0 clear and leaves 1 to 255 solid.
        EXPECT_EQ(r.alphas, opaque ? std::vector<png_byte>{} : std::vector<png_byte>{0});
        for (png_uint_32 y = 0; y < r.height; ++y) {
          for (png_uint_32 x = 0; x < r.width; ++x) {
            // Integer division maps each scale x scale block back to its one source pixel. In the
            // first frame at scale 3, x = 7 and y = 4 give 1 * 3 + 2 = 5, the pixel of value 6.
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
  // The callback collects the paths as they are reported, and the comparison below fixes their
  // order: the sheet first, then its JSON.
  ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, [&](const std::string& p) { written.push_back(p); }).ok);
  EXPECT_EQ(written, (std::vector<std::string>{dir.Path("walk.png"), dir.Path("walk.json")}));
  // Cells of 10 x 6 (the largest frame, doubled); two columns make the squarest sheet.
  tools::DecodedPng r;
  ASSERT_TRUE(tools::ReadPng(ReadFileBytes(dir.Path("walk.png")), r));
  // Three frames in two columns need two rows, so the sheet is 2 x 10 wide and 2 x 6 high.
  EXPECT_EQ(r.width, 20u);
  EXPECT_EQ(r.height, 12u);
  // Each entry is a frame index and the top left corner of its cell. Cells fill row by row, so
  // index 2 opens the second row at (0, 6).
  const std::vector<std::array<int, 3>> origins = {{0, 0, 0}, {1, 10, 0}, {2, 0, 6}};
  for (const auto& [k, x0, y0] : origins) {
    const tools::ArtFrame& a = kArt[static_cast<std::size_t>(k)];
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 10; ++x) {
        // A frame sits in the top left of its cell, and the rest of the cell must be index 0. The
        // first frame covers 6 x 4 of its 10 x 6 cell.
        const bool inside = x < a.Width * 2 && y < a.Height * 2;
        // y / 2 is cut to a whole row before it is multiplied: in the second frame y = 3 means row
        // 1, which starts at pixel 5.
        const std::uint8_t want = inside ? a.Pixels[static_cast<std::size_t>(y / 2 * a.Width + x / 2)] : 0;
        ASSERT_EQ(r.pixels[static_cast<std::size_t>((y0 + y) * 20 + x0 + x)], want) << k << " at " << x << "," << y;
      }
    }
  }
  const Bytes json = ReadFileBytes(dir.Path("walk.json"));
  // The whole text is compared, so key order, spacing and the last newline count too. The
  // rectangles give the enlarged frame, not its cell: walk-01 is 6 x 4 although its cell is 10 x
  // 6.
  EXPECT_EQ(std::string(json.begin(), json.end()),
            "{\"frames\": [\n"
            "  {\"filename\": \"walk-01\", \"number\": 1, \"index\": 0, \"frame\": {\"x\": 0, \"y\": 0, \"w\": 6, \"h\": 4}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 6, \"h\": 4}, \"sourceSize\": {\"w\": 6, \"h\": 4}, \"duration\": 1000},\n"
            "  {\"filename\": \"walk-02\", \"number\": 2, \"index\": 1, \"frame\": {\"x\": 10, \"y\": 0, \"w\": 10, \"h\": 6}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 10, \"h\": 6}, \"sourceSize\": {\"w\": 10, \"h\": 6}, \"duration\": 1000},\n"
            "  {\"filename\": \"walk-03\", \"number\": 3, \"index\": 2, \"frame\": {\"x\": 0, \"y\": 6, \"w\": 2, \"h\": 2}, \"rotated\": false, \"trimmed\": false, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 2, \"h\": 2}, \"sourceSize\": {\"w\": 2, \"h\": 2}, \"duration\": 1000}\n"
            "],\n\"meta\": {\"app\": \"pellmire-export\", \"image\": \"walk.png\", \"format\": \"I8\", \"size\": {\"w\": 20, \"h\": 12}, \"scale\": \"2\"}\n}\n");
}

// The PNG forms' numbers have as many digits as the frame count, so that ls and globs give frame
// order; the dialog's numbered forms keep their two-digit names.
TEST(PngForms, NumberedNamesSortInFrameOrder) {
  struct Case {
    ExportForm form;
    int frames;
    std::string first, last;  // the first and last file as ls lists them; for the sheet, the JSON's "filename"s
  };
  // Nine frames still get two digits, the least used; 99 and 100 lie on either side of the step to
  // three. With fixed two-digit names w-100 sorts right after w-10, since '.' comes before '0',
  // which leaves w-99 last.
  const std::vector<Case> cases = {
      {ExportForm::AllPng, 9, "w-01.png", "w-09.png"},
      {ExportForm::AllPng, 99, "w-01.png", "w-99.png"},
      {ExportForm::AllPng, 100, "w-001.png", "w-100.png"},
      {ExportForm::AllPng, 1000, "w-0001.png", "w-1000.png"},
      {ExportForm::AllBitmap, 100, "w-01.bmp", "w-99.bmp"},  // fixed names: -100 sorts after -10
      {ExportForm::AllGifTransparent, 100, "w-01.gif", "w-99.gif"},
      {ExportForm::SheetPng, 100, "w-001", "w-100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormInfo(c.form).name + std::string(" ") + std::to_string(c.frames));
    const auto sprite = testing_support::LoadArt(std::vector<tools::ArtFrame>(static_cast<std::size_t>(c.frames), {1, 1, {7}, {}}));
    TempDir dir;
    GifEncoderState gif;
    const ExportJob job{c.form, dir.Path(std::string("w") + FormInfo(c.form).extension), 1, c.frames};
    ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, {}).ok);
    std::vector<std::string> names = dir.Entries();
    // A sheet export leaves no file per frame, so the names come from the JSON instead, in the
    // order it lists the frames.
    if (c.form == ExportForm::SheetPng) {
      const Bytes json = ReadFileBytes(dir.Path("w.json"));
      const std::string text(json.begin(), json.end());
      names.clear();
      for (std::size_t at = 0; (at = text.find("\"filename\": \"", at)) != std::string::npos;) {
        // 13 is the length of the text searched for, which puts the position on the name's first
        // character. It also moves the next search past this match.
        at += 13;
        names.push_back(text.substr(at, text.find('"', at) - at));
      }
    }
    ASSERT_EQ(names.size(), static_cast<std::size_t>(c.frames));
    // Entries returns file names already sorted, so for the numbered files these two lines test
    // the digits; the sortedness check below can fail only for the sheet.
    EXPECT_EQ(names.front(), c.first);
    EXPECT_EQ(names.back(), c.last);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));  // the sheet's frames, in frame order, sort too
  }
}

TEST(PngForms, EmptyFramesAreRefusedInWords) {
  const auto sprite = testing_support::LoadArt({{0, 0, {}, {}}});
  TempDir dir;
  GifEncoderState gif;
  // The reason counts frames from 1, as the file names do.
  const WriteResult png = WriteExport(gif, sprite.header, sprite.frames, {ExportForm::Png, dir.Path("e.png"), 1, 1}, {}, {});
  EXPECT_FALSE(png.ok);
  EXPECT_EQ(png.reason, "frame 1 is 0 x 0 pixels; a PNG image needs at least one");
  // A cell is as large as the largest frame, here 0 x 0, so the sheet has nothing to size its
  // cells by and gives a reason of its own.
  const WriteResult sheet = WriteExport(gif, sprite.header, sprite.frames, {ExportForm::SheetPng, dir.Path("s.png"), 1, 1}, {}, {});
  EXPECT_FALSE(sheet.ok);
  EXPECT_EQ(sheet.reason, "every frame is empty");
  // Neither refusal may leave anything behind, a temporary file included.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pellmire
