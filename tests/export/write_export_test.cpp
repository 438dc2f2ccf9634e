// WriteExport: the frame-parallel writers against one-by-one encoding, a batch that stops at its
// first failure, GIF files that cannot be made, and the sheet and its JSON replaced as a pair.
#include "export/write_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codecs/gif/gif_files.h"
#include "parallel/in_order.h"
#include "safefile/durable_batch.h"
#include "safefile/file_layer.h"
#include "sprite/frame_unpack.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// N frames of 30 x 20, each of one colour of its own, so that every numbered file differs.
testing_support::Sprite DistinctFrames(int n) {
  std::vector<tools::ArtFrame> art;
  for (int f = 0; f < n; ++f) art.push_back({30, 20, Bytes(600, static_cast<std::uint8_t>(1 + f)), {}});
  return testing_support::LoadArt(art);
}

// What the converter lists of a numbered export: the files as they take their names, in frame
// order, until the first failure, which it keeps.
struct Listing {
  std::vector<std::string> listed;
  WriteResult failure = WriteResult::Success("");
  std::function<void(const WriteResult&)> Of(const std::string& path) {
    return [this, path](const WriteResult& named) {
      if (!failure.ok) return;
      if (named.ok) {
        listed.push_back(path);
      } else {
        failure = named;
      }
    };
  }
};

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
    EXPECT_EQ(dir.Entries().size(), 120u);  // 119 files and the folder: none after the failure
  }
}

// A numbered export over old numbered files that fails at some frame: the folder then holds the
// new files before that frame and the old ones from it on, and nothing else, whether the failure
// is a write (a full disk, found on the thread that made the file) or a rename when its group is
// settled, with the files written on the workers as the converter writes them.
TEST_F(FrameParallel, AFailedBatchLeavesTheOldFilesAndExactlyTheNewOnesBeforeIt) {
  using testing_support::FaultLayer;
  using testing_support::FileFault;
  using testing_support::FileOp;
  const auto sprite = DistinctFrames(60);
  const Bytes old = {'o', 'l', 'd'};
  struct Case {
    const char* name;
    FileFault fault;
    bool batch;
  };
  const std::vector<Case> cases = {
      {"a full disk, in a batch", {.op = FileOp::Write, .error = ENOSPC, .file = 10, .writtenFirst = 100}, true},
      {"a full disk, alone", {.op = FileOp::Write, .error = ENOSPC, .file = 10, .writtenFirst = 100}, false},
      {"a rename when the group is settled", {.op = FileOp::Rename, .error = EIO, .name = "x-10.bmp"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    char name[32];
    for (int k = 1; k <= 60; ++k) {
      std::snprintf(name, sizeof name, "x-%02d.bmp", k);
      WriteFileBytes(dir.Path(name), old);
    }
    FaultLayer layer;
    layer.Fail(c.fault);
    Listing listing;
    {
      const ScopedFileLayer scope(layer);
      std::optional<DurableBatch> batch;
      GifEncoderState gif;
      ExportJob job{ExportForm::AllBitmap, dir.Path("x.bmp"), 1, 60};
      job.threads = 8;
      job.filesOnWorkers = true;
      if (c.batch) job.batch = &batch.emplace(DurableBatch::Limits{.files = 16});
      const WriteResult r = WriteExport(gif, sprite.header, sprite.frames, job, {}, [&](const std::string& path) {
        if (batch) {
          batch->WhenSettled(path, listing.Of(path));
        } else {
          listing.Of(path)(WriteResult::Success(path));
        }
      });
      if (batch) batch->Settle();
      if (listing.failure.ok) listing.failure = r;
    }
    const std::vector<std::string>& listed = listing.listed;
    ASSERT_FALSE(listing.failure.ok);
    const std::size_t before = listed.size();
    std::snprintf(name, sizeof name, "x-%02zu.bmp", before + 1);
    EXPECT_EQ(listing.failure.path, dir.Path(name));
    std::vector<std::string> expected;
    for (int k = 1; k <= 60; ++k) {
      std::snprintf(name, sizeof name, "x-%02d.bmp", k);
      expected.push_back(name);
      const bool isNew = ReadFileBytes(dir.Path(name)) != old;
      EXPECT_EQ(isNew, static_cast<std::size_t>(k) <= before) << name;
      if (static_cast<std::size_t>(k) <= before) {
        EXPECT_EQ(listed[static_cast<std::size_t>(k - 1)], dir.Path(name));
      }
    }
    EXPECT_EQ(dir.Entries(), expected);
  }
}


// Numbered files whose names are new are named by the threads that wrote them, ahead of the
// earlier frames. When an earlier frame then fails, those later files go again, but only where the
// name still leads to the file this export made: a file another program has put there stays.
TEST_F(FrameParallel, NewFilesNamedAheadOfAFailureGoAgainUnlessTheNameIsNoLongerOurs) {
  using testing_support::FaultLayer;
  using testing_support::FileFault;
  using testing_support::FileOp;
  const auto sprite = DistinctFrames(60);
  const Bytes old = {'o', 'l', 'd'}, foreign = {'t', 'h', 'e', 'i', 'r', 's'};
  TempDir dir;
  WriteFileBytes(dir.Path("x-10.bmp"), old);  // replaced in frame order, and its rename fails
  WriteFileBytes(dir.Path("x-30.bmp"), old);
  FaultLayer layer;
  layer.unnamedFiles = true;
  layer.Fail({.op = FileOp::Rename, .error = EIO, .name = "x-10.bmp"});
  Listing listing;
  {
    const ScopedFileLayer scope(layer);
    // No group fills before the end, so every file after frame 10 has its name before it fails.
    DurableBatch batch(DurableBatch::Limits{.files = 1000}, nullptr, DurableBatch::Durability::Replaced);
    GifEncoderState gif;
    ExportJob job{ExportForm::AllBitmap, dir.Path("x.bmp"), 1, 60};
    job.threads = 8;
    job.filesOnWorkers = true;
    job.batch = &batch;
    const WriteResult r = WriteExport(gif, sprite.header, sprite.frames, job, {},
                                      [&](const std::string& path) { batch.WhenSettled(path, listing.Of(path)); });
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(std::filesystem::exists(dir.Path("x-60.bmp"))) << "named before frame 10 was";
    // Another program puts its own file where this export's frame 40 already is.
    WriteFileBytes(dir.Path("theirs"), foreign);
    std::filesystem::rename(dir.Path("theirs"), dir.Path("x-40.bmp"));
    batch.Settle();
  }
  const std::vector<std::string>& listed = listing.listed;
  EXPECT_EQ(listing.failure.path, dir.Path("x-10.bmp"));
  std::vector<std::string> expected;
  char name[32];
  for (int k = 1; k <= 10; ++k) {
    std::snprintf(name, sizeof name, "x-%02d.bmp", k);
    expected.push_back(name);
  }
  ASSERT_EQ(listed.size(), 9u);
  EXPECT_EQ(listed.back(), dir.Path("x-09.bmp"));
  expected.push_back("x-30.bmp");
  expected.push_back("x-40.bmp");
  EXPECT_EQ(dir.Entries(), expected);
  EXPECT_NE(ReadFileBytes(dir.Path("x-09.bmp")), old);
  EXPECT_EQ(ReadFileBytes(dir.Path("x-10.bmp")), old);
  EXPECT_EQ(ReadFileBytes(dir.Path("x-30.bmp")), old);
  EXPECT_EQ(ReadFileBytes(dir.Path("x-40.bmp")), foreign);
  const std::vector<std::string> removed = layer.Calls({FileOp::Remove});
  EXPECT_NE(std::find(removed.begin(), removed.end(), "remove x-11.bmp"), removed.end());
  EXPECT_EQ(std::find(removed.begin(), removed.end(), "remove x-40.bmp"), removed.end());
}

// A new numbered file whose name another program takes while it is being written does not take
// it by a link: it becomes a file that replaces one, its data synced before its rename.
TEST_F(FrameParallel, ANameTakenWhileItsFileIsWrittenIsReplacedSyncedFirst) {
  using testing_support::FaultLayer;
  using testing_support::FileOp;
  const auto sprite = DistinctFrames(8);
  TempDir dir;
  FaultLayer layer;
  layer.unnamedFiles = true;
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  int writes = 0;
  // One thread and one write a file: the fifth write is frame 5's, after its name was looked at.
  layer.beforeWrite = [&](int) {
    if (++writes == 5) WriteFileBytes(dir.Path("x-05.bmp"), theirs);
  };
  {
    const ScopedFileLayer scope(layer);
    DurableBatch batch(DurableBatch::Limits{}, nullptr, DurableBatch::Durability::Replaced);
    GifEncoderState gif;
    ExportJob job{ExportForm::AllBitmap, dir.Path("x.bmp"), 1, 8};
    job.filesOnWorkers = true;
    job.batch = &batch;
    ASSERT_TRUE(WriteExport(gif, sprite.header, sprite.frames, job, {}, {}).ok);
    batch.Settle();
  }
  EXPECT_EQ(dir.Entries().size(), 8u) << "no temporary file left";
  const Bytes model = ReadFileBytes(dir.Path("x-04.bmp"));
  const Bytes five = ReadFileBytes(dir.Path("x-05.bmp"));
  ASSERT_EQ(five.size(), model.size());
  EXPECT_NE(five, model) << "frame 5's own pixels";
  const std::vector<std::string> calls = layer.Calls({FileOp::Link, FileOp::SyncNamed, FileOp::Sync, FileOp::Rename});
  const auto at = [&](const std::string& prefix) {
    return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  ASSERT_NE(at("link x-05.bmp"), calls.end());
  ASSERT_NE(at("rename .pellmire-"), calls.end()) << "renamed over the name taken";
  EXPECT_LT(at("fsync .pellmire-"), at("rename .pellmire-")) << "synced before its rename";
  EXPECT_EQ(at("link x-04.bmp") == calls.end(), false) << "the others are linked";
}

// A GIF the frame cannot make is refused with the reason before the file is opened or anything
// is encoded: the old target stays, and the image count does not move.
TEST(GifForms, WhatCannotBeAGifLeavesTheTargetAsItWas) {
  TempDir dir;
  GifEncoderState gif;
  const SprHeader header{1, ConvertPalette(tools::RampFilePalette())};
  const SprFrame frame = testing_support::FrameAsRead(1, 1, {5});
  const std::string target = dir.Path("keep.gif");
  const Bytes old(3000, 0xAB);
  WriteFileBytes(target, old);
  struct Case {
    const char* name;
    SprHeader header;
    SprFrame frame;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no palette", SprHeader{}, frame, "the sprite has no palette (0 bytes instead of 1024)"},
      {"wider than 65535", header, SprFrame{70000, 1, 0, 1, {}}, "frame 1 is 70000 x 1 pixels, larger than a GIF image can be"},
      {"negative height", header, SprFrame{-4, -1, 0, 1, {}}, "frame 1 has a negative size"},
  };
  for (const Case& c : cases) {
    for (const bool transparent : {true, false}) {
      const WriteResult still = testing_support::WriteGif(gif, c.header, c.frame, target, transparent);
      EXPECT_FALSE(still.ok) << c.name;
      EXPECT_EQ(still.path, target);
      EXPECT_EQ(still.reason, c.reason);
      const WriteResult anim = testing_support::WriteAnimation(gif, c.header, {c.frame, SprFrame{}}, target, 1, transparent, {});
      EXPECT_FALSE(anim.ok) << c.name;
      EXPECT_EQ(anim.reason, c.reason);
    }
  }
  EXPECT_FALSE(testing_support::WriteAnimation(gif, header, {frame}, target, 2, true, {}).ok) << "more frames asked than there are";
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.gif"});
  EXPECT_EQ(gif.ImageCount(), 0) << "nothing was encoded";
}

const std::vector<tools::ArtFrame> kSheetArt = {{3, 2, {1, 2, 3, 4, 5, 6}, {}}, {2, 2, {7, 8, 9, 10}, {}}, {1, 1, {200}, {}}};

TEST(SheetForm, AFrameThatCannotBeHadWritesNothing) {
  const auto sprite = testing_support::LoadArt(kSheetArt);
  const testing_support::FramesWithGaps frames(sprite.frames, {1});
  TempDir dir;
  GifEncoderState gif;
  ExportJob job{ExportForm::SheetPng, dir.Path("s.png"), 1, 3};
  job.threads = 4;
  const WriteResult result = WriteExport(gif, sprite.header, frames, job, {}, {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "frame 2 is gone");
  EXPECT_TRUE(dir.Entries().empty());
}

// The disk fills up on the sheet or on its JSON: either way the old pair stays as it was, never a
// new sheet beside the old frame list, and no temporary file is left.
TEST(SheetForm, AFailureOnEitherFileLeavesTheOldPair) {
  const auto sprite = testing_support::LoadArt(kSheetArt);
  const Bytes oldSheet = {'o', 'l', 'd'}, oldJson = {'{', '}'};
  for (const int full : {1, 2}) {
    SCOPED_TRACE(full);
    TempDir dir;
    WriteFileBytes(dir.Path("s.png"), oldSheet);
    WriteFileBytes(dir.Path("s.json"), oldJson);
    testing_support::FaultLayer layer;  // every write to the full-th file made fails
    layer.Fail({.op = testing_support::FileOp::Write, .error = ENOSPC, .file = full});
    WriteResult result;
    {
      ScopedFileLayer scope(layer);
      GifEncoderState gif;
      result = WriteExport(gif, sprite.header, sprite.frames, {ExportForm::SheetPng, dir.Path("s.png"), 1, 3}, {}, {});
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(ENOSPC));
    EXPECT_EQ(ReadFileBytes(dir.Path("s.png")), oldSheet);
    EXPECT_EQ(ReadFileBytes(dir.Path("s.json")), oldJson);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"s.json", "s.png"}));
  }
}

}  // namespace
}  // namespace pellmire
