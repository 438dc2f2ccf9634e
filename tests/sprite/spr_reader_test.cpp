// Reading SPR files: the frames array, wrong signatures, damaged files and sizes past 16 bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

using tools::ArtFrame;
using tools::BuildSpr;
using tools::RampFilePalette;
using tools::SprLayout;

// Writes fixtures to a fresh folder and opens them as a user would, capturing every reason given.
class SprReaderTest : public testing::Test {
 protected:
  // Returns the full path so that a call can be nested straight into Open. A test that needs two
  // files gives them different names.
  std::string Write(const std::string& name, const Bytes& bytes) {
    testing_support::WriteFileBytes(dir_.Path(name), bytes);
    return dir_.Path(name);
  }

  // Loads into the same header_ and frames_ on each call, which lets a test open two files in turn
  // and see whether the second open replaced, emptied or kept what the first one loaded. A reason
  // is recorded for WrongSignature and Damaged alone, so an empty reasons_ also shows that no
  // earlier open failed in those ways.
  OpenOutcome Open(const std::string& path) {
    const OpenResult opened = OpenSpr(path, header_, frames_);
    if (opened.outcome == OpenOutcome::WrongSignature || opened.outcome == OpenOutcome::Damaged) {
      reasons_.push_back(opened.reason);
    }
    return opened.outcome;
  }

  testing_support::TempDir dir_;
  SprHeader header_;
  SprFrames frames_;
  std::vector<std::string> reasons_;
};

// Pixels are listed top row first without padding, and the empty last member leaves the packing to
// the builder. The zero run of the first frame crosses its row end: 5 0 0 above 0 7 8.
const std::vector<ArtFrame> kThreeFrames = {
    {3, 2, {5, 0, 0, 0, 7, 8}, {}},
    {4, 1, {1, 2, 3, 4}, {}},
    {1, 2, {9, 0}, {}},
};

TEST_F(SprReaderTest, ValidFileFillsHeaderAndCountPlusOneFrames) {
  ASSERT_EQ(Open(Write("three.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  EXPECT_TRUE(reasons_.empty());
  EXPECT_EQ(header_.Count, 3);
  EXPECT_EQ(header_.Palette, ConvertPalette(RampFilePalette()));
  ASSERT_EQ(frames_.size(), 4u);  // bounds 0 to Count
  // The record is width, height, packed size, 1-based number and pixels. 5 0 0 0 7 8 packs to 5, 0
  // 3, 7, 8, which is 5 bytes. The decoded rows are stored bottom row first, each padded with
  // zeros to a multiple of 4, so 0 7 8 comes before 5 0 0.
  EXPECT_EQ(frames_[0], (SprFrame{3, 2, 5, 1, {0, 7, 8, 0, 5, 0, 0, 0}}));
  EXPECT_EQ(frames_[1], (SprFrame{4, 1, 4, 2, {1, 2, 3, 4}}));
  // A lone zero still costs two bytes: 9 0 packs to 9, 0 1, hence the packed size of 3 for two
  // pixels.
  EXPECT_EQ(frames_[2], (SprFrame{1, 2, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0}}));
  EXPECT_EQ(frames_[3], SprFrame{});  // element Count is the empty record
}

TEST_F(SprReaderTest, ZeroFramesGivesThePaletteAndOneEmptyElement) {
  ASSERT_EQ(Open(Write("none.spr", BuildSpr({}, RampFilePalette()))), OpenOutcome::Opened);
  EXPECT_EQ(header_.Count, 0);
  EXPECT_EQ(header_.Palette.size(), 1024u);
  // With a Count of 0 the closing empty record is also element 0, so frames_ has one element and
  // is not empty.
  EXPECT_EQ(frames_, SprFrames{SprFrame{}});
}

TEST_F(SprReaderTest, WrongSignatureWarnsOnceAndOpensAnEmptySprite) {
  // The accepted signature ends in 1 2. Swapping just these two bytes shows that the check covers
  // them and not only the letters before them.
  SprLayout layout;
  layout.Signature[2] = 0x02;  // "SP" 2 1
  layout.Signature[3] = 0x01;
  // A good sprite is loaded first, so the empty header and frames checked at the end must come
  // from the second open. A wrong signature clears the open sprite, whereas a damaged file leaves
  // it alone.
  ASSERT_EQ(Open(Write("three.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  ASSERT_EQ(Open(Write("swapped.spr", BuildSpr(kThreeFrames, RampFilePalette(), layout))), OpenOutcome::WrongSignature);
  ASSERT_EQ(reasons_.size(), 1u);
  EXPECT_EQ(reasons_[0], "not a sprite file: it does not start with the SPR signature");
  EXPECT_EQ(header_, SprHeader{});
  EXPECT_EQ(frames_, SprFrames{SprFrame{}});
}

TEST_F(SprReaderTest, EmptyPathChangesNothing) {
  ASSERT_EQ(Open(Write("three.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  const SprHeader header = header_;
  const SprFrames frames = frames_;
  // NoPath is an outcome of its own, neither a failure with a reason nor a clearing of the sprite,
  // so the header, the frames and reasons_ must all be as they were.
  EXPECT_EQ(Open(""), OpenOutcome::NoPath);
  EXPECT_EQ(header_, header);
  EXPECT_EQ(frames_, frames);
  EXPECT_TRUE(reasons_.empty());
}

TEST_F(SprReaderTest, BytesBetweenFramesAndPaletteAreIgnored) {
  SprLayout gap;
  // The 777 filler bytes sit after the last frame's data. The frames are read from the front by
  // Count and the palette from the end, so neither may depend on the two being adjacent.
  gap.Gap = Bytes(777, 0xAB);
  ASSERT_EQ(Open(Write("gap.spr", BuildSpr(kThreeFrames, RampFilePalette(), gap))), OpenOutcome::Opened);
  const SprFrames withGap = frames_;
  ASSERT_EQ(Open(Write("plain.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  EXPECT_EQ(withGap, frames_);
}

TEST_F(SprReaderTest, PaletteIsTheLastKilobyteEvenWhenItOverlapsTheHeader) {
  // A 1024-byte file: the palette is the whole file, signature and count included.
  Bytes file(1024, 0x11);
  // Signature, a count of 0 and the two ignored bytes: the smallest header, laid over the first
  // two palette entries.
  const Bytes head = {0x53, 0x50, 0x01, 0x02, 0, 0, 0, 0};
  std::copy(head.begin(), head.end(), file.begin());
  ASSERT_EQ(Open(Write("tight.spr", file)), OpenOutcome::Opened);
  EXPECT_EQ(header_.Count, 0);
  EXPECT_EQ(header_.Palette, ConvertPalette(file));
  // The first entry is the signature itself. Conversion swaps its first and third bytes and zeroes
  // the fourth, so 53 50 01 02 becomes 01 50 53 00.
  EXPECT_EQ((Bytes(header_.Palette.begin(), header_.Palette.begin() + 4)), (Bytes{0x01, 0x50, 0x53, 0x00}));
}

TEST_F(SprReaderTest, PackedSizeZeroGivesNoPixelsWhateverTheSize) {
  // The last member gives the packed bytes directly, here none at all, so the record claims 5 x 7
  // pixels with a packed size of 0. The reader must accept this and leave Pixels empty, not fill 7
  // padded rows with zeros.
  const std::vector<ArtFrame> frames = {{5, 7, {}, Bytes{}}};
  ASSERT_EQ(Open(Write("hollow.spr", BuildSpr(frames, RampFilePalette()))), OpenOutcome::Opened);
  EXPECT_EQ(frames_[0], (SprFrame{5, 7, 0, 1, {}}));
}

TEST_F(SprReaderTest, SecondOpenReplacesEveryFrameOfTheFirst) {
  ASSERT_EQ(Open(Write("three.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  const std::vector<ArtFrame> one = {{2, 1, {6, 6}, {}}};
  ASSERT_EQ(Open(Write("one.spr", BuildSpr(one, Bytes(1024, 0x40)))), OpenOutcome::Opened);
  EXPECT_EQ(header_.Count, 1);
  EXPECT_EQ(header_.Palette, ConvertPalette(Bytes(1024, 0x40)));
  // Comparing the whole array also checks its length: two elements, with nothing left over from
  // the four of the first file.
  EXPECT_EQ(frames_, (SprFrames{SprFrame{2, 1, 2, 1, {6, 6, 0, 0}}, SprFrame{}}));
}

TEST_F(SprReaderTest, SizesPastSixteenBitPositionsLoad) {
  // 181 x 181 and 600 x 400 decode past 32767 bytes; a packed size of 32767 is the largest field.
  const Bytes noise = [] {
    Bytes b(32767);
    // The values run from 1 to 255 and are never 0, so no byte starts a zero run and each packed
    // byte stands for one pixel. That makes 32767 packed bytes decode to exactly the 32767 pixels
    // of the third frame.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(1 + (i * 37) % 255);
    return b;
  }();
  const std::vector<ArtFrame> frames = {
      {181, 181, Bytes(181 * 181, 4), {}},
      {600, 400, Bytes(600 * 400, 0), {}},
      {32767, 1, {}, noise},
  };
  ASSERT_EQ(Open(Write("big.spr", BuildSpr(frames, RampFilePalette()))), OpenOutcome::Opened);
  // 181 x 181 is 32761 pixels, which still fits in 16 bits. Only the padding to a stride of 184
  // takes it past, as 184 x 181 = 33304.
  EXPECT_EQ(frames_[0].Pixels.size(), 33304u);
  EXPECT_EQ(frames_[1].Pixels, Bytes(600 * 400, 0));
  EXPECT_EQ(frames_[2].PackedSize, 32767);
  ASSERT_EQ(frames_[2].Pixels.size(), 32768u);  // one row padded to the stride
  EXPECT_EQ((Bytes(frames_[2].Pixels.begin(), frames_[2].Pixels.end() - 1)), noise);
}

// Every kind of damage: the open gives its reason, and the open sprite survives.
struct DamageCase {
  std::string name;
  Bytes file;
  std::string why;
};

// Test names and failure messages show the case by its name.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Takes its helpers and members from the fixture. Each case runs on a new fixture object, so
// reasons_ starts empty and no sprite carries over from the case before.
class DamagedFileTest : public SprReaderTest, public testing::WithParamInterface<DamageCase> {};

// A file by hand: signature, count, 2 ignored bytes, then `body` as it stands, then `tail`.
Bytes Hand(std::int16_t count, const Bytes& body, const Bytes& tail) { return testing_support::HandMadeSpr(count, body, tail); }

// The good sprite must be open before the damaged file is tried, or an untouched sprite could not
// be told from an emptied one. The single reason also proves that the first open gave none.
TEST_P(DamagedFileTest, WarnsWithAReasonAndKeepsTheOpenSprite) {
  ASSERT_EQ(Open(Write("good.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  const SprHeader header = header_;
  const SprFrames frames = frames_;

  EXPECT_EQ(Open(Write("bad.spr", GetParam().file)), OpenOutcome::Damaged);
  ASSERT_EQ(reasons_.size(), 1u);
  EXPECT_EQ(reasons_[0], GetParam().why);
  EXPECT_EQ(header_, header);
  EXPECT_EQ(frames_, frames);
}

// The names become part of the test names, so they must be unique and use only letters and digits.
// Hand-made bodies hold little-endian 16-bit fields: FC FF is -4 and 00 7F is 32512. Messages
// count frames from 1. Records may run on into the last 1024 bytes, so EndsBeforeAllFrames fails
// at frame 171 and not at frame 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedFileTest,
    testing::Values(
        DamageCase{"ShorterThanPalette", Bytes(1023, 0),
                   "The file is 1023 bytes long, shorter than the 1024-byte palette it must end with."},
        DamageCase{"EmptyFile", {}, "The file is 0 bytes long, shorter than the 1024-byte palette it must end with."},
        DamageCase{"NegativeCount", BuildSpr({}, RampFilePalette(), SprLayout{{0x53, 0x50, 0x01, 0x02}, -2, {}}),
                   "The frame count is negative (-2)."},
        DamageCase{"NegativeWidth", Hand(1, {0xFC, 0xFF, 1, 0, 0, 0}, Bytes(1024, 0x22)),
                   "Frame 1 has a negative size (width -4, height 1, packed size 0)."},
        DamageCase{"NegativePackedSize", Hand(1, {2, 0, 1, 0, 0xFF, 0xFF}, Bytes(1024, 0x22)),
                   "Frame 1 has a negative size (width 2, height 1, packed size -1)."},
        // 300 records promised; the rest of the file holds 170 empty records of 0 x 0 and 4 bytes.
        DamageCase{"EndsBeforeAllFrames", Hand(300, {}, Bytes(1024, 0)), "The file ends inside frame 171."},
        // 32512 packed bytes promised, fewer left in the file.
        DamageCase{"PackedDataRunsPastTheEnd", Hand(1, {4, 0, 1, 0, 0x00, 0x7F}, Bytes(1024, 1)),
                   "The file ends inside frame 1."},
        DamageCase{"WidthZeroWithPixels", BuildSpr({{0, 3, {}, Bytes{1, 2, 3}}}, RampFilePalette()),
                   "Frame 1 is 0 x 3 pixels but holds pixel data."},
        DamageCase{"HeightZeroWithPixels", BuildSpr({{4, 0, {}, Bytes{0, 4}}}, RampFilePalette()),
                   "Frame 1 is 4 x 0 pixels but holds pixel data."}),
    [](const testing::TestParamInfo<DamageCase>& row) { return row.param.name; });

TEST_F(SprReaderTest, MissingFileAndFolderAreDamagedWithTheirReason) {
  ASSERT_EQ(Open(Write("good.spr", BuildSpr(kThreeFrames, RampFilePalette()))), OpenOutcome::Opened);
  const SprFrames frames = frames_;
  const std::string missing = dir_.Path("missing.spr");
  EXPECT_EQ(Open(missing), OpenOutcome::Damaged);
  // The folder exists, so it needs a reason of its own, different from that of the missing file.
  // The order of these two opens fixes the order of the reasons below.
  EXPECT_EQ(Open(dir_.dir().string()), OpenOutcome::Damaged);
  ASSERT_EQ(reasons_.size(), 2u);
  EXPECT_EQ(reasons_[0], "\"" + missing +
                                   "\" cannot be opened: No such file or directory.");
  EXPECT_EQ(reasons_[1],
            "\"" + dir_.dir().string() + "\" is a folder, not a file.");
  EXPECT_EQ(frames_, frames);
}

TEST_F(SprReaderTest, PipeIsRefusedWithoutWaitingForAWriter) {
  const std::string pipe = dir_.Path("pipe.spr");
  // Opening a pipe for reading normally blocks until something opens it for writing. Nothing does
  // so here, so a reader that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(Open(pipe), OpenOutcome::Damaged);
  ASSERT_EQ(reasons_.size(), 1u);
  EXPECT_EQ(reasons_[0],
            "\"" + pipe + "\" is not a regular file.");
}

TEST(LoadSpr, ReadsAnInMemoryImageLikeAFile) {
  const Bytes file = BuildSpr(kThreeFrames, RampFilePalette());
  MemorySprInput in(file);
  SprHeader header;
  SprFrames frames;
  ASSERT_EQ(LoadSpr(in, header, frames).outcome, OpenOutcome::Opened);
  EXPECT_EQ(header.Count, 3);
  EXPECT_EQ(frames.size(), 4u);
  // Number counts from 1, so the element at index 2 is frame 3.
  EXPECT_EQ(frames[2].Number, 3);
}

}  // namespace
}  // namespace pellmire
