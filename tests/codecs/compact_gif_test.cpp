// The compact GIF files read back by giflib and composited frame by frame as GIF89a says (each
// image drawn over what the one before left, then disposed as its control extension asks): every
// picture equal to the plain file's, over the hard cases of a frame optimiser; the smallest colour
// table, the timing, and the same bytes on any number of threads.
#include <gtest/gtest.h>

#include <random>

#include "codecs/gif/compact_gif_files.h"
#include "parallel/in_order.h"
#include "tests/support/test_support.h"
#include "tools/gif_readback.h"

namespace pellmire {
namespace {

using testing_support::Sprite;
// One past the largest byte, so no palette index can equal it; this is why the canvas holds 16-bit
// values.
constexpr std::uint16_t kBare = 256;  // background: nothing drawn there

// The pictures a decoder shows, one per image: palette indexes, or kBare.
std::vector<std::vector<std::uint16_t>> Composite(const tools::DecodedGif& gif) {
  // One canvas serves the whole file and is never reset between images, so a wrong pixel or
  // disposal also shows in later pictures.
  std::vector<std::uint16_t> canvas(static_cast<std::size_t>(gif.width) * static_cast<std::size_t>(gif.height), kBare);
  std::vector<std::vector<std::uint16_t>> shown;
  for (const tools::DecodedImage& image : gif.images) {
    // From a place in the image to one on the screen: on a screen 21 wide, pixel (3, 4) of an
    // image at left 2, top 1 is (1 + 4) * 21 + (2 + 3) = 110.
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(image.top + y) * static_cast<std::size_t>(gif.width) + static_cast<std::size_t>(image.left + x); };
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
        EXPECT_LT(image.left + x, gif.width);
        EXPECT_LT(image.top + y, gif.height);
        EXPECT_LT(p, gif.colorCount);
        // A transparent pixel keeps what earlier images left, which is how an image can carry only
        // what changed.
        if (p != image.transparent) canvas[at(x, y)] = p;
      }
    }
    // Taken before the disposal below, which acts only once the picture has been shown.
    shown.push_back(canvas);
    EXPECT_NE(image.disposal, 3);  // restore-to-previous, which decoders disagree on, is never used
    // Clears the image's own rectangle, its transparent pixels included, and nothing outside it.
    if (image.disposal == 2) {
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) canvas[at(x, y)] = kBare;
      }
    }
  }
  return shown;
}

// Failures are recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller then gets an empty GIF. `why` is a reference, so the text is the one left by
// the encoder call made in the same argument list.
tools::DecodedGif Read(const std::optional<Bytes>& bytes, const std::string& why) {
  EXPECT_TRUE(bytes) << why;
  std::string error;
  const auto gif = tools::ReadGif(bytes ? *bytes : Bytes{}, error);
  EXPECT_TRUE(gif) << error;
  return gif.value_or(tools::DecodedGif{});
}

// A frame of index 0 with a box cut off at the right and bottom edges. The box's indexes run
// colour, colour + 1, colour + 2 along x + y, so the default 5 draws 5 to 7, and a box that moves
// changes pixels even where it overlaps its old place.
tools::ArtFrame Box(std::int16_t w, std::int16_t h, int x0, int y0, int bw, int bh, std::uint8_t colour = 5) {
  tools::ArtFrame f{w, h, Bytes(static_cast<std::size_t>(w * h)), {}};
  for (int y = y0; y < std::min<int>(h, y0 + bh); ++y) {
    for (int x = x0; x < std::min<int>(w, x0 + bw); ++x) f.Pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(colour + (x + y) % 3);
  }
  return f;
}

struct Case {
  const char* name;
  std::vector<tools::ArtFrame> art;
};

// Two tests below take entry 1 by position and need at least four frames in it, so new cases must
// not go before it.
std::vector<Case> Cases() {
  // A fixed seed gives every call the same art. The colours and the noise draw from this one
  // generator, so changing the first changes the second.
  std::mt19937 rng(21);
  std::vector<tools::ArtFrame> moving, colours, noise;
  for (int k = 0; k < 8; ++k) moving.push_back(Box(24, 16, k * 3 % 13, k % 4, 10, 8));
  for (int k = 0; k < 4; ++k) {
    tools::ArtFrame f{16, 16, Bytes(256), {}};
    for (int i = 0; i < 256; ++i) f.Pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Frame 0 stays a plain ramp; the next ones get up to 3, 6 and 9 changed pixels, at offsets 16
    // to 215. Pixel 255 keeps index 255, so the table must stay at 256 entries.
    for (int c = 0; c < k * 3; ++c) f.Pixels[16 + rng() % 200] = static_cast<std::uint8_t>(rng());
    colours.push_back(f);
  }
  for (int k = 0; k < 3; ++k) {
    tools::ArtFrame f{37, 20, Bytes(740), {}};
    // About a third of the pixels are forced to 0, the transparent index, scattered among random
    // ones.
    for (auto& p : f.Pixels) p = static_cast<std::uint8_t>(rng() % 3 ? rng() : 0);
    noise.push_back(f);
  }
  // The box of a covers columns 1 to 8 and rows 2 to 7, that of b columns 5 to 12 and rows 3 to 8,
  // so going from one to the other both uncovers and overdraws pixels.
  const tools::ArtFrame a = Box(16, 12, 1, 2, 8, 6), b = Box(16, 12, 5, 3, 8, 6, 9), empty{16, 12, Bytes(192), {}};
  return {
      // Odd widths, so each image carries its row padding; smaller frames clear larger ones.
      {"sizes", {Box(10, 8, 0, 0, 7, 8), Box(21, 5, 1, 0, 10, 3), Box(6, 14, 0, 0, 6, 14), Box(21, 14, 2, 1, 9, 9),
                 Box(3, 3, 0, 0, 3, 3), Box(21, 14, 0, 0, 21, 14)}},
      {"moving figure", moving},
      {"repeated and empty frames", {a, a, a, b, empty, empty, b, a}},
      {"empty first frame", {empty, a, empty}},
      {"all 256 colours", colours},
      {"frames of very different shapes", {Box(300, 1, 0, 0, 300, 1, 7), Box(1, 300, 0, 0, 1, 300, 9), Box(300, 1, 0, 0, 300, 1)}},
      {"one frame of one colour", {Box(9, 7, 1, 1, 5, 5, 1)}},
      // Small frames on the screen a large one makes, each worker's pictures reused between them.
      {"a large frame among small ones", {Box(40, 30, 0, 0, 40, 30), Box(3, 2, 0, 0, 3, 2, 9), Box(3, 2, 1, 0, 2, 2),
                                          Box(40, 30, 5, 5, 10, 10), Box(2, 3, 0, 0, 2, 3), Box(2, 3, 0, 0, 2, 3, 9)}},
      {"noise", noise},
  };
}

class CompactGif : public ::testing::Test {
 protected:
  void SetUp() override { SetPixelsPerThread(1); }  // small sprites take the parallel path too
  // Also runs after a fatal failure in a test, so the threshold of 1 does not reach other tests in
  // the process.
  void TearDown() override { SetPixelsPerThread(0); }
};

TEST_F(CompactGif, AnimationsShowThePlainPicturesFromTheSmallestTable) {
  for (const Case& c : Cases()) {
    const Sprite sprite = testing_support::LoadArt(c.art);
    const MemoryFrames frames(sprite.frames);
    const std::int32_t n = sprite.header.Count;
    // Taken over all frames, because the file's one table has to serve every image.
    std::uint8_t highest = 0;
    for (std::int32_t f = 0; f < n; ++f) {
      for (std::uint8_t p : sprite.frames[static_cast<std::size_t>(f)].Pixels) highest = std::max(highest, p);
    }
    for (const bool transparent : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (transparent ? ", transparent" : ", opaque"));
      std::string why;
      // The state counts images from call to call, so each pass starts with a new one.
      GifEncoderState gif;
      const auto plainBytes = AnimatedGifBytes(gif, sprite.header, frames, n, transparent, 1, why);
      const auto compactBytes = CompactAnimatedGifBytes(sprite.header, frames, n, transparent, {}, 1, why);
      const tools::DecodedGif plain = Read(plainBytes, why);
      const tools::DecodedGif compact = Read(compactBytes, why);
      // Repeated frames may not be merged: each must still come out as an image of its own.
      ASSERT_EQ(compact.images.size(), plain.images.size());
      EXPECT_EQ(Composite(compact), Composite(plain));
      EXPECT_LE(compactBytes->size(), plainBytes->size());
      EXPECT_EQ(compact.width, plain.width);
      EXPECT_EQ(compact.height, plain.height);
      // Tables hold a power of two entries: highest 7 gives 8, 11 gives 16, and 0 would give 1,
      // raised to GIF's least, 2.
      EXPECT_EQ(compact.colorCount, std::max(2, 1 << std::bit_width(static_cast<unsigned>(highest))));
      // The short table must be the start of the plain one; otherwise equal indexes in the
      // pictures would not mean equal colours.
      EXPECT_TRUE(std::equal(compact.colors.begin(), compact.colors.end(), plain.colors.begin()));
      EXPECT_EQ(compact.loopCount, std::optional<int>(0));
      for (const tools::DecodedImage& image : compact.images) {
        EXPECT_EQ(image.delay, 100);
        if (transparent) {
          EXPECT_EQ(image.transparent, 0);  // never renumbered
        }
      }
      // The same bytes on eight threads.
      EXPECT_EQ(CompactAnimatedGifBytes(sprite.header, frames, n, transparent, {}, 8, why), compactBytes);
    }
  }
}

TEST_F(CompactGif, StillFilesShowThePlainPictureFromTheSmallestTable) {
  for (const Case& c : Cases()) {
    const Sprite sprite = testing_support::LoadArt(c.art);
    for (const bool transparent : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (transparent ? ", GIF89a" : ", GIF87a"));
      const SprFrame& frame = sprite.frames[0];
      std::string why;
      GifEncoderState gif;
      const tools::DecodedGif plain = Read(FrameGifBytes(gif, sprite.header, frame, transparent, why), why);
      const tools::DecodedGif compact = Read(CompactFrameGifBytes(sprite.header, frame, transparent, why), why);
      EXPECT_EQ(compact.version, plain.version);
      ASSERT_EQ(compact.images.size(), 1u);
      // Compared without Composite, so a still must keep its full rectangle and cannot be cropped.
      EXPECT_EQ(compact.images[0].pixels, plain.images[0].pixels);
      EXPECT_EQ(compact.images[0].transparent, plain.images[0].transparent);
      // Of this frame alone: the repeated-frames case needs 8 entries here (highest 7), though its
      // animation needs 16 for b's 11.
      const std::uint8_t highest = *std::max_element(frame.Pixels.begin(), frame.Pixels.end());
      EXPECT_EQ(compact.colorCount, std::max(2, 1 << std::bit_width(static_cast<unsigned>(highest))));
    }
  }
  std::string why;
  EXPECT_FALSE(CompactFrameGifBytes(SprHeader{}, SprFrame{}, true, why));
  EXPECT_NE(why.find("no palette"), std::string::npos) << why;
}

TEST_F(CompactGif, DelaysAndLoopCounts) {
  const Sprite sprite = testing_support::LoadArt(Cases()[1].art);
  const MemoryFrames frames(sprite.frames);
  struct TimingCase {
    AnimationTiming timing;
    std::vector<int> delays;  // of the first four frames
    std::optional<int> loopCount;
  };
  // The delay is the first number divided by the second, 0 meaning undivided. Rounding is done on
  // the running total: 12.5, 25, 37.5, 50 become 13, 25, 38, 50, hence 13, 12, 13, 12. The third
  // number counts plays, while the file stores repeats after the first, so 3 is written as 2; 0
  // stays 0, for ever.
  const std::vector<TimingCase> cases = {
      {{7, 0, 0}, {7, 7, 7, 7}, 0},
      {{100, 8, 3}, {13, 12, 13, 12}, 2},   // 12.5 hundredths each, kept in time; played 3 times
      {{100, 3, 1}, {33, 34, 33, 33}, std::nullopt},  // played once: no loop extension
      {{65535, 0, 65535}, {65535, 65535, 65535, 65535}, 65534},
  };
  for (const TimingCase& c : cases) {
    std::string why;
    GifEncoderState gif;
    const auto plan = PlanGifAnimation(sprite.header, frames, sprite.header.Count, why);
    Bytes plainBytes;
    // Success is an empty string; any other text is the reason for the failure.
    ASSERT_EQ(WriteGifAnimation(gif, *plan, frames, true, {}, 1, AppendTo(plainBytes), c.timing), "");
    for (const tools::DecodedGif& d : {Read(plainBytes, why),
                                       Read(CompactAnimatedGifBytes(sprite.header, frames, sprite.header.Count, true,
                                                                    c.timing, 1, why), why)}) {
      EXPECT_EQ(d.loopCount, c.loopCount);
      for (std::size_t k = 0; k < c.delays.size(); ++k) EXPECT_EQ(d.images[k].delay, c.delays[k]) << k;
    }
  }
}

TEST_F(CompactGif, AFrameThatCannotBeHadIsTheReason) {
  const Sprite sprite = testing_support::LoadArt(Cases()[1].art);
  // The gap is given counting from 0 and reported counting from 1, so 3 here is frame 4 below.
  const testing_support::FramesWithGaps frames(sprite.frames, {3});
  std::string why;
  // With four threads the failure may arise on a worker, yet the call must give no file and hand
  // back the reason unchanged.
  EXPECT_FALSE(CompactAnimatedGifBytes(sprite.header, frames, sprite.header.Count, true, {}, 4, why));
  EXPECT_EQ(why, "frame 4 is gone");
}

}  // namespace
}  // namespace pellmire
