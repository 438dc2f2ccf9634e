// One sprite's export in memory (the web module's) against the same export on the disk (the
// converter's --out-dir run): the same files, names and bytes, for every form; the refusals made
// before any file; and the names drawn from an input's name.
#include "export/sprite_export.h"

#include <gtest/gtest.h>

#include "export/export_forms.h"
#include "parallel/in_order.h"
#include "safefile/durable_batch.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Frames of odd widths (rows padded to 4 bytes), index 0 around a figure that moves.
testing_support::Sprite OddSprite() {
  std::vector<tools::ArtFrame> art;
  // The widths 5, 13, 1 and 6 all fall short of a multiple of 4, so every row has padding that
  // must not reach a file.
  for (const auto& [w, h] : {std::pair<std::int16_t, std::int16_t>{5, 7}, {13, 3}, {1, 9}, {6, 6}}) {
    Bytes pixels(static_cast<std::size_t>(w * h));
    // Every third pixel is index 0 and the others follow position and width: at width 5 the first
    // four are 0, 12, 19 and 0.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i * 7 + static_cast<std::size_t>(w)) % 200);
    art.push_back({w, h, pixels, {}});
  }
  return testing_support::LoadArt(art);
}

TEST(SpriteExport, InMemoryTheFilesTheDiskGetsByNameAndBytes) {
  const auto sprite = OddSprite();
  const MemoryFrames frames(sprite.frames);
  SetPixelsPerThread(1);  // the disk's export on several threads, even for small frames
  for (const ExportFormInfo& form : kExportForms) {
    // The second setting changes every option at once. Its sheet cells are 39 x 27 pixels, the
    // widest frame by the tallest at scale 3, so a limit of 40 leaves room for one frame a page.
    for (const auto& [compact, opaque, scale, maxSheet] : {std::tuple{false, false, 1, 0}, std::tuple{true, true, 3, 40}}) {
      SpriteExportRequest request;
      request.form = form.form;
      request.frame = 2;
      request.compact = compact;
      request.png = {opaque, scale};
      request.timing.fps = 8;
      request.maxSheet = maxSheet;  // sheet-png in pages
      SCOPED_TRACE(std::string(form.name) + (compact ? " compact opaque scale 3 max-sheet 40" : ""));
      TempDir dir;
      PlannedExport disk = PlanSpriteExport(request, sprite.header, ExportPathFor(dir.dir().string(), "walk.spr", form));
      // An empty reason means the plan was accepted, and its job can be used.
      ASSERT_EQ(disk.why, "");
      // The job keeps a pointer to this batch, so the batch has to outlive the WriteExport call.
      DurableBatch batch;
      disk.job.threads = 4;
      disk.job.filesOnWorkers = true;
      disk.job.batch = &batch;
      GifEncoderState gif;
      ASSERT_TRUE(WriteExport(gif, sprite.header, frames, disk.job, {}, {}).ok);
      // Files in a batch may get their final names only when it is settled, so this must come
      // before the folder is read.
      batch.Settle();

      const MemoryExport memory = ExportSpriteToMemory(request, sprite.header, frames, "some/folder/walk.spr");
      ASSERT_TRUE(memory.result.ok) << memory.result.reason;
      std::vector<std::string> names;
      for (const NamedBytes& file : memory.files) {
        names.push_back(file.name);
        EXPECT_EQ(file.bytes, ReadFileBytes(dir.Path(file.name))) << file.name;
      }
      // The files in memory come in the order they were made, while Entries is sorted. Comparing
      // the full lists also catches a file that only the disk has.
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, dir.Entries());
    }
  }
  // The setting is shared by the whole process, so it is put back for the tests that run later.
  SetPixelsPerThread(1 << 20);
}

TEST(SpriteExport, RefusedBeforeAnyFileIsMade) {
  const auto sprite = OddSprite();
  const MemoryFrames frames(sprite.frames);
  SpriteExportRequest noFrame;
  noFrame.form = ExportForm::Png;
  noFrame.frame = 5;
  SpriteExportRequest tooLarge;
  tooLarge.form = ExportForm::SheetPng;
  tooLarge.png.scale = 16;
  // Four cells of 13 x 9 at scale 16 are 208 x 144 each, 119808 pixels together; at one byte each
  // that is the 117 KB of the message. The limit of 10000 bytes reads as 9.8 KB.
  tooLarge.maxDecoded = 10000;
  for (const auto& [request, why] :
       {std::pair{noFrame, "there is no frame 5: the sprite has 4 frames"},
        std::pair{tooLarge, "The frames would take 117 KB of memory; the limit is 9.8 KB."}}) {
    const MemoryExport made = ExportSpriteToMemory(request, sprite.header, frames, "walk.spr");
    EXPECT_FALSE(made.result.ok);
    EXPECT_EQ(made.result.reason, why);
    EXPECT_TRUE(made.files.empty());
  }
}

TEST(SpriteExport, NamesFromTheInputsName) {
  const auto& gif = *FormNamed("gif89a");
  const auto& all = *FormNamed("all-png");
  // The input's subfolder is kept, extra slashes after the output folder are dropped, and an empty
  // folder adds no leading slash. One .spr is removed, in either case of letters, so x.spr.spr
  // keeps its first. A numbered form gets its plain path here, without a number.
  for (const auto& [dir, relative, form, path] : {
           std::tuple{"out", "walk.spr", &gif, "out/walk.gif"},
           std::tuple{"out//", "set/Walk.SPR", &gif, "out/set/Walk.gif"},
           std::tuple{"out", "a.spr", &all, "out/a.png"},
           std::tuple{"", "walk.spr", &all, "walk.png"},
           std::tuple{"", "walk", &gif, "walk.gif"},
           std::tuple{"", "x.spr.spr", &gif, "x.spr.gif"},
       }) {
    EXPECT_EQ(ExportPathFor(dir, relative, *form), path) << dir << " " << relative;
  }
  // A trailing slash is ignored, so a/b/ gives b and not an empty name.
  for (const auto& [path, name] : {std::pair{"a/b/c.spr", "c.spr"}, {"c.spr", "c.spr"}, {"a/b/", "b"}}) {
    EXPECT_EQ(InputName(path), name) << path;
  }
}

}  // namespace
}  // namespace pellmire
