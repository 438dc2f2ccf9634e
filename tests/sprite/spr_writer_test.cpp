// Writing SPR files: the canonical packing, the file the reader reads back into the frames and
// palette given, and the frames and files a record cannot hold, refused before any byte is made.
#include "sprite/spr_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sprite/frame_rows.h"
#include "sprite/frame_unpack.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// Joins the parts in order, so that a long zero run can be set between other bytes without being
// written out.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A zero run becomes pairs of 0 and a length, and other indexes stand for themselves. The length
// is one byte, so 600 zeros split into 255, 255 and 90. A run of exactly 510 gives two full pairs
// and no pair of length 0 after them.
TEST(SprWriter, PacksEveryMaximalZeroRunAsPiecesOf255AndARemainder) {
  const std::vector<std::pair<Bytes, Bytes>> cases = {
      {{}, {}},
      {{5, 6, 7}, {5, 6, 7}},
      {{0}, {0, 1}},
      {{0, 0, 0, 4}, {0, 3, 4}},
      {{4, 0, 9, 0, 0}, {4, 0, 1, 9, 0, 2}},
      {Zeros(255), {0, 255}},
      {Zeros(256), {0, 255, 0, 1}},
      {Zeros(510), {0, 255, 0, 255}},
      {Cat({{1}, Zeros(600), {2}}), {1, 0, 255, 0, 255, 0, 90, 2}},
  };
  for (const auto& [indexes, packed] : cases) {
    Bytes out;
    PackZeroRuns(indexes, out);
    EXPECT_EQ(out, packed) << testing::PrintToString(indexes);
  }
}

// Random frames, zeros in runs of every length (across row ends too): the file is byte for byte
// what the test fixtures' own builder writes, and the reader gives back each frame's pixels, at
// its padded stride, and the palette; the fourth palette byte the reader drops is in the file.
TEST(SprWriter, TheReaderReadsBackTheFramesAndPaletteGiven) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(7);
  std::vector<tools::ArtFrame> art;
  // The widths cover each possible padding: 4 and 600 need none, 3 and 7 need one byte, 130 needs
  // two and 1 needs three.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {4, 4}, {7, 5}, {130, 9}, {600, 3}}) {
    tools::ArtFrame f{static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), {}, {}};
    while (f.Pixels.size() < static_cast<std::size_t>(w * h)) {
      // Lengths up to 400 go past the 255 that one pair can hold. A non-zero value adds a single
      // pixel whatever the run drawn, and the resize is capped at w * h so that the last run ends
      // with the frame.
      const std::size_t run = std::uniform_int_distribution<std::size_t>(1, 400)(random);
      const std::uint8_t value = random() % 3 == 0 ? static_cast<std::uint8_t>(1 + random() % 255) : 0;
      f.Pixels.resize(std::min(f.Pixels.size() + (value == 0 ? run : 1), static_cast<std::size_t>(w * h)), value);
    }
    art.push_back(f);
  }
  Bytes palette = tools::RampFilePalette();
  // The fourth bytes count from 0 to 255, one value for each entry, so a dropped or shifted byte
  // shows up in the file comparison.
  for (std::size_t i = 3; i < palette.size(); i += 4) palette[i] = static_cast<std::uint8_t>(i / 4);
  std::vector<IndexedFrame> frames;
  for (const tools::ArtFrame& f : art) frames.push_back({f.Width, f.Height, f.Pixels});

  std::string why;
  const auto file = WriteSprBytes(frames, std::span<const std::uint8_t, 1024>(palette.data(), 1024), {}, why);
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(*file, tools::BuildSpr(art, palette));
  EXPECT_EQ(Bytes(file->end() - 1024, file->end()), palette);

  MemorySprInput in(*file);
  SprHeader header;
  SprFrames read;
  ASSERT_EQ(LoadSpr(in, header, read).outcome, OpenOutcome::Opened);
  ASSERT_EQ(header.Count, static_cast<std::int32_t>(art.size()));
  EXPECT_EQ(header.Palette, ConvertPalette(palette));
  for (std::size_t k = 0; k < art.size(); ++k) {
    const SprFrame& f = read[k];
    ASSERT_EQ(f.Width, art[k].Width);
    ASSERT_EQ(f.Height, art[k].Height);
    ASSERT_EQ(FrameStride(f), (f.Width + 3) / 4 * 4);
    // The art lists its rows from the top without padding, so row y of the grid is compared with
    // the pixels from y * Width on. The bytes between the width and the stride must be zero: two
    // of them at width 130, where the stride is 132.
    const PixelGrid grid = BuildPixelGrid(f, FrameStride(f));
    Bytes scratch(static_cast<std::size_t>(FrameStride(f)));
    for (std::int32_t y = 0; y < f.Height; ++y) {
      const std::uint8_t* row = grid.Row(y, scratch.data());
      const auto* want = art[k].Pixels.data() + static_cast<std::ptrdiff_t>(y) * f.Width;
      ASSERT_EQ(Bytes(row, row + f.Width), Bytes(want, want + f.Width)) << "frame " << k + 1 << " row " << y;
      ASSERT_EQ(Bytes(row + f.Width, row + FrameStride(f)), Zeros(static_cast<std::size_t>(FrameStride(f) - f.Width)));
    }
  }
}

TEST(SprWriter, RefusesWhatARecordOrTheReaderCannotTake) {
  const Bytes palette(1024, 0);
  const std::span<const std::uint8_t, 1024> pal(palette.data(), 1024);
  const Bytes one(1, 9), six(6, 0), noise(200 * 200, 7), wide(32768, 0), tall(2100 * 2000, 0);
  struct Case {
    const char* what;
    std::vector<IndexedFrame> frames;
    OpenLimits limits;
    std::string why;
  };
  // Frame numbers in the messages count from 1. The limit of 4177666 pixels comes from 32767
  // packed bytes: 16383 pairs of 255 zeros make 4177665, and the odd byte left adds one pixel. The
  // budget counts padded rows, so each 3 x 2 frame takes 4 x 2 = 8 bytes and two take 16, one over
  // the limit of 15.
  const std::vector<Case> cases = {
      {"no width", {{0, 1, {}}}, {}, "frame 1: it is 0 x 1 pixels; an SPR frame is 1 to 32767 pixels wide and high"},
      {"too wide",
       {{1, 1, one}, {32768, 1, wide}},
       {},
       "frame 2: it is 32768 x 1 pixels; an SPR frame is 1 to 32767 pixels wide and high"},
      {"pixels", {{2, 2, one}}, {}, "frame 1: it has 1 pixels, not 2 x 2"},
      {"packed",
       {{200, 200, noise}},
       {},
       "frame 1: its pixels pack to 40000 bytes; an SPR frame holds at most 32767 (index 0 packs best)"},
      {"pixels past any packing",
       {{2100, 2000, tall}},
       {},
       "frame 1: it is 2100 x 2000 pixels, more than the 4177666 an SPR frame's packed bytes can hold"},
      {"budget",
       {{3, 2, six}, {3, 2, six}},
       {15},
       "the frames would take 16 bytes of memory to read; the limit is 15 bytes"},
      {"count", std::vector<IndexedFrame>(32768, {1, 1, one}), {}, "32768 frames; an SPR file holds at most 32767"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(WriteSprBytes(c.frames, pal, c.limits, why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
  // The largest of each still fits: 32767 frames, a side of 32767, 32767 packed bytes.
  std::string why;
  // Both frames are 32767 pixels wide, but the zeros pack to 129 pairs, or 258 bytes, while the
  // fives take one byte each and fill the packed size exactly.
  const Bytes longest(32767, 0), packedFull(32767, 5);
  std::vector<IndexedFrame> most(32767, {1, 1, one});
  // These replace two of the small frames and add none, so the count stays at its largest value of
  // 32767.
  most[0] = {32767, 1, longest};
  most[1] = {32767, 1, packedFull};
  const auto file = WriteSprBytes(most, pal, {}, why);
  ASSERT_TRUE(file) << why;
  MemorySprInput in(*file);
  // A scan of the finished file confirms that the reader accepts these extremes too, not just the
  // writer.
  EXPECT_EQ(ScanSpr(in).result.outcome, OpenOutcome::Opened);
}

}  // namespace
}  // namespace pellmire
