// Still and animated GIF files: their layout byte for byte, the working width, and frames whose
// pixels do not fill their rectangle.
#include <gtest/gtest.h>

#include "codecs/gif/gif_files.h"
#include "sprite/frame_unpack.h"
#include "tests/support/test_support.h"
#include "tools/gif_readback.h"

namespace pellmire {
namespace {

using testing_support::FrameAsRead;

// Pins the bytes of still and animated GIFs at fixed offsets, and reads some files back with a
// separate decoder. The fixture's two helpers turn frames into file bytes, stills directly and
// animations by planning first and then writing the plan. Both draw on one encoder state that
// lives as long as the test, so tests comparing two encodings byte for byte replace it in between.
// The offsets rest on a fixed prefix: 13 bytes of header and screen, then a 768-byte colour table,
// ending at 781.
SprHeader RampHeader() { return {1, ConvertPalette(tools::RampFilePalette())}; }

// Does no range check: at + n must not exceed b.size(), so callers that depend on the length
// assert it first.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

class GifWriterTest : public ::testing::Test {
 protected:
  // A failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
  // value; the caller then goes on with empty bytes.
  Bytes Still(const SprFrame& frame, bool transparent) {
    std::string why;
    const auto bytes = FrameGifBytes(gif_, header_, frame, transparent, why);
    EXPECT_TRUE(bytes) << why;
    return bytes.value_or(Bytes{});
  }
  // As the viewer's export writes it: `yield` runs before every frame.
  Bytes Animated(const SprFrames& frames, std::int32_t count, bool transparent,
                 const std::function<void()>& yield = {}) {
    const MemoryFrames source(frames);
    std::string why;
    const auto plan = PlanGifAnimation(header_, source, count, why);
    EXPECT_TRUE(plan) << why;
    if (!plan) return {};
    Bytes out;
    why = WriteGifAnimation(gif_, *plan, source, transparent, yield, 1, AppendTo(out));
    EXPECT_EQ(why, "");
    return out;
  }

  // Carried from one image to the next within a test; googletest builds a new fixture for each
  // test, so nothing leaks between tests.
  GifEncoderState gif_;
  SprHeader header_ = RampHeader();
};

// The worked example: a 3 x 2 frame whose rows are 1 2 3 (top) and 4 5 6.
const Bytes kThreeByTwoData = {0x08, 0x0D, 0x00, 0x03, 0x08, 0x18, 0x00, 0x00,
                               0x20, 0x81, 0x02, 0x06, 0x00, 0x04, 0x04, 0x00};

TEST_F(GifWriterTest, StillFilesHaveTheirLayoutByteForByte) {
  const SprFrame frame = FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6});
  // Stored rows run bottom to top, padded with 0 to four bytes, whereas the file must start with
  // the top row.
  ASSERT_EQ(frame.Pixels, (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
  for (const bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "GIF89a" : "GIF87a");
    const Bytes f = Still(frame, transparent);
    const std::size_t ext = transparent ? 8 : 0;
    // Without the extension: 781 + 10 for the image descriptor + 1 for the code size + 14 for the
    // length byte and its 13 data bytes + 1 terminator + 1 trailer = 808.
    ASSERT_EQ(f.size(), 794 + ext + kThreeByTwoData.size() - 2) << "802 + n or 794 + n bytes";
    EXPECT_EQ(Slice(f, 0, 6), Bytes(transparent ? Bytes{'G', 'I', 'F', '8', '9', 'a'} : Bytes{'G', 'I', 'F', '8', '7', 'a'}));
    EXPECT_EQ(Slice(f, 6, 7), (Bytes{4, 0, 2, 0, 0xF7, 0, 0})) << "the screen is the image's size";
    EXPECT_EQ(Slice(f, 13, 768), testing_support::RampRgbTable());
    if (transparent) {
      EXPECT_EQ(Slice(f, 781, 8), (Bytes{0x21, 0xF9, 0x04, 0x09, 0, 0, 0, 0}));
    }
    EXPECT_EQ(Slice(f, 781 + ext, 10), (Bytes{0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0x07}));
    // Read as 9-bit codes, lowest bit first, the 13 data bytes are 256, 1, 2, 3, 0, 256, 4, 5, 6,
    // 0, 257: clear, top row with its padding, clear, bottom row, end.
    EXPECT_EQ(Slice(f, 791 + ext, kThreeByTwoData.size()), kThreeByTwoData);
    EXPECT_EQ(f.back(), 0x3B);
  }
}

TEST_F(GifWriterTest, FileSizesOfTheOnePixelFrame) {
  const SprFrame frame = FrameAsRead(1, 1, {5});
  const Bytes data = {0x08, 0x06, 0x00, 0x0B, 0x00, 0x18, 0x18, 0x10, 0x00};
  const Bytes gif89 = Still(frame, true);
  // 781 + 8 + 10 + 9 data bytes + trailer. The codes are 256, 5, 0, 259, 257, where 259 stands for
  // two zeros: one pixel is written as a row of four.
  EXPECT_EQ(gif89.size(), 809u);
  EXPECT_EQ(Slice(gif89, 799, data.size()), data);
  const Bytes gif87 = Still(frame, false);
  EXPECT_EQ(gif87.size(), 801u);
  EXPECT_EQ(Slice(gif87, 791, data.size()), data);
}

TEST_F(GifWriterTest, HeightZeroFrameKeepsItsStoredWidth) {
  const SprFrame frame{3, 0, 0, 1, {}};
  const Bytes f = Still(frame, false);
  // The width stays 3 here instead of being rounded up to 4, and the data holds just the end code,
  // 257.
  EXPECT_EQ(Slice(f, 6, 4), (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(Slice(f, 781, 10), (Bytes{0x2C, 0, 0, 0, 0, 3, 0, 0, 0, 0x07}));
  EXPECT_EQ(Slice(f, 791, 5), (Bytes{0x08, 0x02, 0x01, 0x01, 0x00}));
}

TEST_F(GifWriterTest, DrawnAndUndrawnFramesGiveTheSameFile) {
  SprFrame frame = FrameAsRead(5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  const Bytes undrawn = Still(frame, true);
  frame.Width = 8;  // what drawing leaves: the stride
  // Starts the second encoding from the same state as the first, so that Width is the sole
  // difference under test.
  gif_ = GifEncoderState();
  EXPECT_EQ(Still(frame, true), undrawn);
}

TEST_F(GifWriterTest, AnimationWithoutFramesIsHeaderLoopAndTrailer) {
  const Bytes f = Animated({SprFrame{}}, 0, true);
  ASSERT_EQ(f.size(), 801u);
  EXPECT_EQ(Slice(f, 0, 6), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  EXPECT_EQ(Slice(f, 6, 7), (Bytes{0, 0, 0, 0, 0xF7, 0, 0}));
  EXPECT_EQ(Slice(f, 781, 19), (Bytes{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03,
                                      0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(f[800], 0x3B);
}

TEST_F(GifWriterTest, AnimationFramesEachCarryTheirControlBlockAndTerminator) {
  const SprFrame one = FrameAsRead(1, 1, {5});
  // The count is 2, so the empty third frame is not written: 800 + 2 * 27 + 1 = 855, where 800 is
  // the 781-byte prefix plus the 19-byte loop block.
  const Bytes f = Animated({one, one, SprFrame{}}, 2, true);
  ASSERT_EQ(f.size(), 855u);
  const Bytes frame = {0x21, 0xF9, 0x04, 0x09, 0x64, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x04,
                       0x00, 0x01, 0x00, 0x07, 0x08, 0x06, 0x00, 0x0B, 0x00, 0x18, 0x18, 0x10, 0x00};
  EXPECT_EQ(Slice(f, 800, 27), frame);
  EXPECT_EQ(Slice(f, 827, 27), frame);
  EXPECT_EQ(f[854], 0x3B);
}

TEST_F(GifWriterTest, AnimationScreenHoldsTheLargestFrame) {
  const SprFrames frames = {FrameAsRead(9, 2, Bytes(18, 1)), FrameAsRead(2, 7, Bytes(14, 2)), SprFrame{}};
  const Bytes f = Animated(frames, 2, false);
  // The two maxima come from different frames: 9 rounds up to 12 in the first, and the height 7
  // belongs to the second. Each image keeps its own size within that screen.
  EXPECT_EQ(Slice(f, 6, 4), (Bytes{12, 0, 7, 0})) << "widest working width 12, tallest height 7";
  EXPECT_EQ(Slice(f, 800 + 8, 10), (Bytes{0x2C, 0, 0, 0, 0, 12, 0, 2, 0, 0x07}));
  std::string error;
  const auto decoded = tools::ReadGif(f, error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->images.size(), 2u);
  EXPECT_EQ(decoded->images[1].width, 4);
  EXPECT_EQ(decoded->images[1].height, 7);
}

TEST_F(GifWriterTest, TransparentAndOpaqueAnimationsDifferOnlyInTheFlags) {
  const SprFrames frames = {FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6}), FrameAsRead(1, 1, {7}), SprFrame{}};
  const Bytes t = Animated(frames, 2, true);
  gif_ = GifEncoderState();
  const Bytes o = Animated(frames, 2, false);
  // Unlike stills, opaque animations keep the GIF89a signature and the control blocks, so no
  // offset shifts between the two files.
  ASSERT_EQ(t.size(), o.size());
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != o[i]) differ.push_back(i);
  }
  // The first frame takes 8 + 10 + 1 + 14 + 1 = 34 bytes from 800, and the flags are the fourth
  // byte of a control block, which gives 837. Just the lowest bit, the transparency flag, changes
  // there.
  const std::size_t second = 800 + 20 + (kThreeByTwoData.size() - 2) + 3;  // the second frame's flags
  EXPECT_EQ(differ, (std::vector<std::size_t>{803, second}));
  EXPECT_EQ(t[803], 0x09);
  EXPECT_EQ(o[803], 0x08);
}

TEST_F(GifWriterTest, YieldRunsBeforeEveryFrameAndDrawingMeanwhileChangesNothing) {
  SprFrames frames = {FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6}), FrameAsRead(5, 1, {1, 2, 3, 4, 5}), SprFrame{}};
  const Bytes still = Animated(frames, 2, true);
  int calls = 0;
  gif_ = GifEncoderState();
  // A timer tick during the export draws the next frame: its stored Width becomes the stride.
  const Bytes ticking = Animated(frames, 2, true, [&] {
    // `calls` is the index of the frame about to be written. Widths 3 and 5 become 4 and 8, which
    // are already their working widths, so the bytes must not move.
    frames[static_cast<std::size_t>(calls)].Width = static_cast<std::int32_t>(RowStride(frames[static_cast<std::size_t>(calls)].Width));
    ++calls;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ticking, still);
}

TEST_F(GifWriterTest, ShortPixelStringsGiveIndexZero) {
  // A packed size of 0 for a 3 x 2 frame: no pixels at all.
  const SprFrame frame = testing_support::LoadArt({{3, 2, {}, Bytes{}}}).frames.at(0);
  ASSERT_TRUE(frame.Pixels.empty());
  std::string error;
  const auto decoded = tools::ReadGif(Still(frame, true), error);
  ASSERT_TRUE(decoded) << error;
  // With no pixels the stored width 3 is used, not 4, so the decoder returns 3 * 2 = 6 zeros.
  EXPECT_EQ(decoded->images.at(0).width, 3);
  EXPECT_EQ(decoded->images.at(0).pixels, Bytes(6, 0));
}

}  // namespace
}  // namespace pellmire
