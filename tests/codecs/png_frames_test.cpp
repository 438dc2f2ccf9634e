// The sheet's bands made on several threads: the same sheet for any thread count, and a frame that
// cannot be had stops it in words, the first in frame order, with nothing written. The sheet and
// its JSON are replaced as a pair.
#include "codecs/png/png_frames.h"
#include "export/sheet_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "safefile/file_layer.h"
#include "parallel/in_order.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"
#include "tools/png_readback.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The frames in memory, but the elements in `missing` cannot be had (as when the file changed).
class PatchyFrames final : public FrameSource {
 public:
  PatchyFrames(const SprFrames& frames, std::vector<std::int32_t> missing) : memory_(frames), missing_(std::move(missing)) {}
  std::int32_t Size() const override { return memory_.Size(); }
  FrameShape Shape(std::int32_t element) const override { return memory_.Shape(element); }
  std::string With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const override {
    for (const std::int32_t m : missing_) {
      if (m == element) return "frame " + std::to_string(element + 1) + " is gone";
    }
    return memory_.With(element, use);
  }

 private:
  MemoryFrames memory_;
  std::vector<std::int32_t> missing_;
};

std::vector<tools::ArtFrame> Art() {
  std::vector<tools::ArtFrame> art;
  for (std::int16_t k = 0; k < 30; ++k) {
    const std::int16_t w = static_cast<std::int16_t>(9 + k % 4), h = static_cast<std::int16_t>(5 + k % 3);
    Bytes pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back(static_cast<std::uint8_t>((i * 7 + k) % 256));
    art.push_back({w, h, pixels, {}});
  }
  return art;
}

class SheetBands : public testing::Test {
 protected:
  // Every band on a thread of its own where threads allow.
  void SetUp() override { SetPixelsPerThread(1); }
  void TearDown() override { SetPixelsPerThread(1 << 20); }
};

TEST_F(SheetBands, SameSheetForAnyThreadCount) {
  const auto sprite = testing_support::LoadArt(Art());
  const MemoryFrames frames(sprite.frames);
  const SheetLayout layout = LayOutSheet(frames, 30, 3);
  ASSERT_GT(layout.rows, 2);
  std::string why;
  const auto one = SheetPngImage(sprite.header, frames, layout, {}, why, 1);
  ASSERT_TRUE(one) << why;
  const auto bytes = EncodePng(*one, why);
  ASSERT_TRUE(bytes) << why;
  for (const std::int32_t threads : {2, 8}) {
    const auto many = SheetPngImage(sprite.header, frames, layout, {}, why, threads);
    ASSERT_TRUE(many) << why;
    EXPECT_TRUE(*EncodePng(*many, why) == *bytes) << threads << " threads";
  }
}

TEST_F(SheetBands, TheFirstMissingFrameStopsTheSheet) {
  const auto sprite = testing_support::LoadArt(Art());
  for (const std::int32_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    // Frames 4 and 29 cannot be had, in the first band and the last: the first is reported.
    const PatchyFrames frames(sprite.frames, {28, 3});
    TempDir dir;
    const WriteResult result = SaveSheet(sprite.header, frames, 30, {}, dir.Path("s.png"), {}, threads, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "frame 4 is gone");
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// The disk fills up on the sheet or on its JSON: either way the old pair stays as it was, never a
// new sheet beside the old frame list, and no temporary file is left.
TEST(SheetPair, AFailureOnEitherFileLeavesTheOldPair) {
  const auto sprite = testing_support::LoadArt(Art());
  const MemoryFrames frames(sprite.frames);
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
      result = SaveSheet(sprite.header, frames, 30, {}, dir.Path("s.png"), {}, 1, nullptr);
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
