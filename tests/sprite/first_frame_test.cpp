// Reading the header and frame 1 alone: what it gives against the whole open, the damage it sees
// and the damage it does not, and the bytes it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sprite/spr_reader.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

using tools::ArtFrame;
using tools::BuildSpr;
using tools::RampFilePalette;

// An in-memory file that notes the furthest byte read before the palette.
class WatchedInput final : public SprInput {
 public:
  explicit WatchedInput(const Bytes& bytes) : bytes_(bytes) {}
  std::uint64_t Length() const override { return bytes_.size(); }
  std::uint64_t furthest = 0;

 protected:
  bool Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (offset + 1024 < bytes_.size()) furthest = std::max<std::uint64_t>(furthest, offset + n);
    std::memcpy(into, bytes_.data() + offset, n);
    return true;
  }

 private:
  const Bytes& bytes_;
};

// A file by hand: signature, count, 2 ignored bytes, `body`, then a palette of 0x22.
Bytes Hand(std::int16_t count, const Bytes& body) { return testing_support::HandMadeSpr(count, body, Bytes(1024, 0x22)); }

const std::vector<ArtFrame> kFrames = {
    {3, 2, {5, 0, 0, 0, 7, 8}, {}},
    {4, 1, {1, 2, 3, 4}, {}},
    {1, 2, {9, 0}, {}},
};

TEST(ReadFirstFrame, GivesTheWholeOpensHeaderAndFrameOneAndReadsNoFurther) {
  const Bytes file = BuildSpr(kFrames, RampFilePalette());
  MemorySprInput whole(file);
  SprHeader header;
  SprFrames frames;
  ASSERT_EQ(LoadSpr(whole, header, frames).outcome, OpenOutcome::Opened);

  WatchedInput in(file);
  const FirstFrameRead read = ReadFirstFrame(in);
  EXPECT_EQ(read.result.outcome, OpenOutcome::Opened);
  EXPECT_EQ(read.header, header);
  EXPECT_EQ(read.frame, frames[0]);
  // The 8-byte header, frame 1's 6-byte record and its packed bytes (5 0 3 7 8).
  EXPECT_EQ(in.furthest, 8u + 6u + 5u);
}

// Damage in the header or in frame 1 is the whole open's, reason for reason; damage after
// frame 1 is not seen. A file of no frames opens with nothing to show.
TEST(ReadFirstFrame, SeesTheDamageOfWhatItReadsOnly) {
  struct Case {
    const char* name;
    Bytes file;
    bool damagedAtFrameOne;
  };
  Bytes wrong = BuildSpr(kFrames, RampFilePalette());
  wrong[1] = 'Q';
  Bytes cutAfterFrameOne = BuildSpr(kFrames, RampFilePalette());
  cutAfterFrameOne.erase(cutAfterFrameOne.begin() + 8 + 6 + 5 + 3, cutAfterFrameOne.end() - 1024);
  const std::vector<Case> cases = {
      {"shorter than the palette", Bytes(1000, 0), true},
      {"wrong signature", wrong, true},
      {"negative count", Hand(-2, {}), true},
      {"negative width", Hand(1, {0xFC, 0xFF, 1, 0, 0, 0}), true},
      {"packed data past the end", Hand(1, {4, 0, 1, 0, 0x00, 0x7F}), true},
      {"width 0 with pixels", BuildSpr({{0, 3, {}, Bytes{1, 2, 3}}}, RampFilePalette()), true},
      {"frame 2 cut short", cutAfterFrameOne, false},
      {"frame 2 negative", BuildSpr({kFrames[0], {-1, 1, {}, Bytes{}}}, RampFilePalette()), false},
  };
  const Bytes good = BuildSpr(kFrames, RampFilePalette());
  MemorySprInput goodInput(good);
  SprHeader cleanHeader;
  SprFrames clean;
  ASSERT_EQ(LoadSpr(goodInput, cleanHeader, clean).outcome, OpenOutcome::Opened);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySprInput whole(c.file);
    SprHeader header;
    SprFrames frames;
    const OpenResult loaded = LoadSpr(whole, header, frames);
    ASSERT_NE(loaded.outcome, OpenOutcome::Opened);

    MemorySprInput in(c.file);
    const FirstFrameRead read = ReadFirstFrame(in);
    if (c.damagedAtFrameOne) {
      EXPECT_EQ(read.result.outcome, loaded.outcome);
      EXPECT_EQ(read.result.reason, loaded.reason);
      EXPECT_TRUE(read.header.Palette.empty());
    } else {
      EXPECT_EQ(read.result.outcome, OpenOutcome::Opened);
      EXPECT_EQ(read.frame, clean[0]);
    }
  }

  const Bytes none = BuildSpr({}, RampFilePalette());
  MemorySprInput in(none);
  const FirstFrameRead read = ReadFirstFrame(in);
  EXPECT_EQ(read.result.outcome, OpenOutcome::Opened);
  EXPECT_EQ(read.header.Count, 0);
  EXPECT_EQ(read.header.Palette.size(), 1024u);
}

// The budget counts frame 1: a frame 1 over it is refused, frames after it are not counted.
TEST(ReadFirstFrame, BudgetCountsFrameOne) {
  const Bytes file = BuildSpr({{8, 8, Bytes(64, 1), {}}, {100, 100, Bytes(10000, 2), {}}}, RampFilePalette());
  MemorySprInput fits(file);
  EXPECT_EQ(ReadFirstFrame(fits, OpenLimits{64}).result.outcome, OpenOutcome::Opened);
  MemorySprInput over(file);
  const FirstFrameRead read = ReadFirstFrame(over, OpenLimits{63});
  EXPECT_EQ(read.result.outcome, OpenOutcome::Damaged);
  EXPECT_EQ(read.result.reason, "The frames would take 64 bytes of memory; the limit is 63 bytes.");
}

}  // namespace
}  // namespace pellmire
