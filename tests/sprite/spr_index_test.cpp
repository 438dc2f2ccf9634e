// The reader's first pass and its budget: records sized from their packed data without pixels,
// frames decoded one at a time from the index, and files whose frames would take more memory
// than the budget refused before anything is allocated.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sprite/byte_size.h"
#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

using tools::ArtFrame;
using tools::BuildSpr;
using tools::RampFilePalette;

const std::vector<ArtFrame> kThreeFrames = {
    {3, 2, {5, 0, 0, 0, 7, 8}, {}},
    {4, 1, {1, 2, 3, 4}, {}},
    {1, 2, {9, 0}, {}},
};

// Pairs (0, 255): every two packed bytes decode to 255 pixels.
Bytes LongRuns(std::size_t pairs) {
  Bytes b;
  for (std::size_t i = 0; i < pairs; ++i) b.insert(b.end(), {0, 255});
  return b;
}

TEST(ScanSpr, SizesEveryRecordAndDecodesEachFrameAsLoadSprDoes) {
  const Bytes file = BuildSpr(kThreeFrames, RampFilePalette());
  MemorySprInput in(file);
  const ScanResult scan = ScanSpr(in);
  ASSERT_EQ(scan.result.outcome, OpenOutcome::Opened);
  EXPECT_TRUE(scan.result.reason.empty());
  EXPECT_EQ(scan.index.header.Count, 3);
  EXPECT_EQ(scan.index.header.Palette, ConvertPalette(RampFilePalette()));
  ASSERT_EQ(scan.index.frames.size(), 3u);
  const SprIndexEntry& first = scan.index.frames[0];
  EXPECT_EQ(first.Width, 3);
  EXPECT_EQ(first.Height, 2);
  EXPECT_EQ(first.PackedSize, 5);
  EXPECT_EQ(first.Number, 1);
  EXPECT_EQ(first.DataOffset, 8u + 6u);  // header, then width, height and packed size
  EXPECT_EQ(first.DecodedPixels, 6);
  EXPECT_EQ(first.UnpackedBytes, 8u);
  EXPECT_EQ(scan.index.frames[1].DataOffset, 8u + 6u + 5u + 6u);
  EXPECT_EQ(scan.index.frames[1].UnpackedBytes, 4u);
  EXPECT_EQ(scan.index.frames[2].UnpackedBytes, 8u);
  EXPECT_EQ(scan.index.decodedBytes, 8u + 4u + 8u);

  SprHeader header;
  SprFrames frames;
  MemorySprInput again(file);
  ASSERT_EQ(LoadSpr(again, header, frames).outcome, OpenOutcome::Opened);
  // Frames come back in any order from the index, each exactly as a whole open reads it.
  for (int k : {2, 0, 1}) {
    const FrameRead read = ReadIndexedFrame(in, scan.index.frames[static_cast<std::size_t>(k)]);
    ASSERT_TRUE(read.ok()) << read.why;
    EXPECT_EQ(read.frame, frames[static_cast<std::size_t>(k)]);
    EXPECT_EQ(read.frame.Pixels.size(), scan.index.frames[static_cast<std::size_t>(k)].UnpackedBytes);
  }
}

// A frame that decodes to fewer pixels than its height asks for still counts its whole grid: the
// drawing and every writer use stride x height.
TEST(ScanSpr, AShortFrameCountsItsWholeGrid) {
  const Bytes file = BuildSpr({{5, 3, {}, Bytes{9}}}, RampFilePalette());
  MemorySprInput in(file);
  const ScanResult scan = ScanSpr(in);
  ASSERT_EQ(scan.index.frames.size(), 1u);
  EXPECT_EQ(scan.index.frames[0].UnpackedBytes, 4u);  // one pixel and its padding
  EXPECT_EQ(scan.index.frames[0].DecodedBytes, 24u);  // 3 rows of 8
}

TEST(ScanSpr, WrongSignatureGivesAnEmptyIndexAndItsReason) {
  tools::SprLayout layout;
  layout.Signature[0] = 'X';
  const Bytes file = BuildSpr(kThreeFrames, RampFilePalette(), layout);
  MemorySprInput in(file);
  const ScanResult scan = ScanSpr(in);
  EXPECT_EQ(scan.result.outcome, OpenOutcome::WrongSignature);
  EXPECT_EQ(scan.result.reason, "not a sprite file: it does not start with the SPR signature");
  EXPECT_EQ(scan.index.header, SprHeader{});
  EXPECT_TRUE(scan.index.frames.empty());
}

TEST(ScanSpr, AFileChangedAfterTheScanIsReportedNotDecoded) {
  Bytes file = BuildSpr({{2, 2, {1, 2, 3, 4}, {}}}, RampFilePalette());
  MemorySprInput in(file);
  const ScanResult scan = ScanSpr(in);
  ASSERT_EQ(scan.result.outcome, OpenOutcome::Opened);
  file[scan.index.frames[0].DataOffset + 2] = 0;  // 3, 4 becomes a run of 4 pixels
  const FrameRead read = ReadIndexedFrame(in, scan.index.frames[0]);
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.why, "The file changed while it was read, at frame 1.");
}

// Frames of every packed size up to the largest, so that records straddle the edges of the
// file's read-ahead window: read from disk, in any order, they are what the bytes in memory give;
// and a file cut short after the scan is reported, not read past its end.
TEST(SprFile, ReadsAheadAcrossRecordEdgesAsMemoryReadsThem) {
  std::vector<ArtFrame> art;
  for (const std::size_t literals : {1u, 32000u, 20000u, 32767u, 5u, 32500u, 17u, 31000u, 12345u, 32767u}) {
    constexpr std::size_t kWidth = 100;
    Bytes pixels(literals);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + (i * 7 + literals) % 250);
    art.push_back({kWidth, static_cast<std::int16_t>((literals + kWidth - 1) / kWidth), pixels, {}});
  }
  const Bytes bytes = BuildSpr(art, RampFilePalette());
  ASSERT_GT(bytes.size(), 2u * 64 * 1024);
  const testing_support::TempDir dir;
  const std::string path = dir.Path("window.spr");
  testing_support::WriteFileBytes(path, bytes);

  MemorySprInput memory(bytes);
  const ScanResult expected = ScanSpr(memory);
  ASSERT_EQ(expected.result.outcome, OpenOutcome::Opened);
  OpenResult failure;
  const std::unique_ptr<SprFile> file = SprFile::Open(path, failure);
  ASSERT_NE(file, nullptr);
  const ScanResult scan = ScanSpr(*file);
  ASSERT_EQ(scan.result.outcome, OpenOutcome::Opened);
  ASSERT_EQ(scan.index.frames.size(), expected.index.frames.size());
  EXPECT_EQ(scan.index.header, expected.index.header);
  for (const std::size_t k : {9u, 0u, 5u, 4u, 6u, 1u, 8u, 2u, 3u, 7u, 7u, 0u}) {
    const SprIndexEntry& e = scan.index.frames[k];
    EXPECT_EQ(e.DataOffset, expected.index.frames[k].DataOffset) << k;
    EXPECT_EQ(e.DecodedPixels, expected.index.frames[k].DecodedPixels) << k;
    const FrameRead fromFile = ReadIndexedFrame(*file, e);
    const FrameRead fromMemory = ReadIndexedFrame(memory, expected.index.frames[k]);
    ASSERT_TRUE(fromFile.ok()) << fromFile.why;
    EXPECT_EQ(fromFile.frame.Pixels, fromMemory.frame.Pixels) << k;
  }

  std::filesystem::resize_file(path, scan.index.frames[3].DataOffset + 10);
  OpenResult again;
  const std::unique_ptr<SprFile> cut = SprFile::Open(path, again);
  ASSERT_NE(cut, nullptr);
  const FrameRead past = ReadIndexedFrame(*cut, scan.index.frames[5]);
  EXPECT_FALSE(past.ok());
  const FrameRead straddling = ReadIndexedFrame(*file, scan.index.frames[3]);
  EXPECT_FALSE(straddling.ok());
}

// --- The budget ---------------------------------------------------------------------------------

struct BudgetCase {
  std::string name;
  std::vector<ArtFrame> frames;
  std::uint64_t limit;
  std::string why;  // empty: the file opens
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class BudgetTest : public testing::TestWithParam<BudgetCase> {};

// Each case is a small file whose frames would take far more memory than it is long.
TEST_P(BudgetTest, RefusesBeforeAllocatingAndKeepsTheCallersSprite) {
  const Bytes file = BuildSpr(GetParam().frames, RampFilePalette());
  MemorySprInput in(file);
  SprHeader header{1, Bytes(1024, 7)};
  SprFrames frames{SprFrame{1, 1, 1, 1, {3, 0, 0, 0}}, SprFrame{}};
  const SprHeader headerBefore = header;
  const SprFrames framesBefore = frames;
  const OpenResult opened = LoadSpr(in, header, frames, OpenLimits{GetParam().limit});
  if (GetParam().why.empty()) {
    EXPECT_EQ(opened.outcome, OpenOutcome::Opened);
    EXPECT_TRUE(opened.reason.empty());
    return;
  }
  EXPECT_EQ(opened.outcome, OpenOutcome::Damaged);
  EXPECT_EQ(opened.reason, GetParam().why);
  EXPECT_EQ(header, headerBefore);
  EXPECT_EQ(frames, framesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BudgetTest,
    testing::Values(
        // 3 x 32768 x 32767 bytes of grid and no pixel data at all: a 1,050-byte file.
        BudgetCase{"EmptyHugeFramesCountTheirGrid",
                   {{32767, 32767, {}, Bytes{}}, {32767, 32767, {}, Bytes{}}, {32767, 32767, {}, Bytes{}}},
                   kDefaultMaxDecoded,
                   "The frames would take 3 GB of memory; the limit is 1 GB."},
        // Width 1: each of the 16383 x 255 pixels becomes a 4-byte row, 16,710,660 bytes from 32 KB.
        BudgetCase{"LongRunsInANarrowFrameCountTheirRows",
                   {{1, 1, {}, LongRuns(16383)}},
                   16'000'000,
                   "The frames would take 15.9 MB of memory; the limit is 15.3 MB."},
        BudgetCase{"ExactlyTheLimitOpens", {{1, 1, {}, LongRuns(16383)}}, 16'710'660, ""},
        BudgetCase{"OneByteOverIsRefused",
                   {{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {}}, {2, 1, {1, 1}, {}}},
                   11,
                   "The frames would take 12 bytes of memory; the limit is 11 bytes."}),
    [](const testing::TestParamInfo<BudgetCase>& row) { return row.param.name; });

TEST(Budget, OpenSprRefusesAFileOnDiskTheSameWay) {
  const testing_support::TempDir dir;
  const std::string path = dir.Path("budget.spr");
  testing_support::WriteFileBytes(path, BuildSpr({{32767, 32767, {}, Bytes{}}, {32767, 32767, {}, Bytes{}}}, RampFilePalette()));
  SprHeader header;
  SprFrames frames;
  const OpenResult opened = OpenSpr(path, header, frames);
  EXPECT_EQ(opened.outcome, OpenOutcome::Damaged);
  EXPECT_EQ(opened.reason, "The frames would take 2 GB of memory; the limit is 1 GB.");
  EXPECT_TRUE(frames.empty());
}

// What is checked is the descriptor that is then read: the file is opened first, without waiting
// for a writer, so a pipe or a device at the path is refused and never read from.
TEST(SprFile, OpensOnlyRegularFilesAndNeverWaits) {
  const testing_support::TempDir dir;
  const std::string fifo = dir.Path("pipe.spr");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    OpenResult failure;
    EXPECT_EQ(SprFile::Open(path, failure), nullptr) << path;
    EXPECT_EQ(failure.outcome, OpenOutcome::Damaged);
    EXPECT_EQ(failure.reason, "\"" + path + "\" is not a regular file.");
  }
  OpenResult none;
  EXPECT_EQ(SprFile::Open("", none), nullptr);
  EXPECT_EQ(none.outcome, OpenOutcome::NoPath);
  EXPECT_EQ(none.reason, "empty path");
}

// --- Sizes in words -----------------------------------------------------------------------------

TEST(ByteSize, FormatsInTheLargestWholeUnit) {
  EXPECT_EQ(FormatByteSize(0), "0 bytes");
  EXPECT_EQ(FormatByteSize(1), "1 byte");
  EXPECT_EQ(FormatByteSize(1023), "1023 bytes");
  EXPECT_EQ(FormatByteSize(1024), "1 KB");
  EXPECT_EQ(FormatByteSize(1536), "1.5 KB");
  EXPECT_EQ(FormatByteSize(std::uint64_t{1} << 30), "1 GB");
  EXPECT_EQ(FormatByteSize(27'165'637'632), "25.3 GB");
}

TEST(ByteSize, ParsesNumbersWithUnitsOf1024) {
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> rows = {
      {"1073741824", 1073741824}, {"1G", std::uint64_t{1} << 30}, {"1GiB", std::uint64_t{1} << 30},
      {"1gb", std::uint64_t{1} << 30}, {"512M", 512u << 20}, {"1.5k", 1536}, {"100 MB", 100u << 20},
      {"0", 0}, {"7B", 7}, {"", std::nullopt}, {"G", std::nullopt}, {"-1G", std::nullopt},
      {"1X", std::nullopt}, {"1.5", std::nullopt}, {"20000000P", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(ParseByteSize(text), want) << '"' << text << '"';
}

}  // namespace
}  // namespace pellmire
