// Every kind of GIF file written, read back by giflib (tools/gif_readback.h) and compared with
// the frames: sizes, palette, transparency, delay, looping and every pixel index, padding columns
// included.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <random>

#include "codecs/gif/gif_files.h"
#include "tests/support/test_support.h"
#include "tools/gif_readback.h"

namespace pellmire {
namespace {

using tools::DecodedGif;

// Writes one test sprite as each of four kinds of GIF and checks that decoding gives back the
// stored frames. Stills produce one file per frame and animations one file in all; the test
// gathers the decoded images of either into a single list, so the same per-frame checks serve
// every kind. TestSprite makes the frames and ExpectedImage reorders their stored rows into the
// order a decoder returns. The kind decides which of version, looping, control extension,
// transparency and delay must be present.
enum class Kind { Still89a, Still87a, AnimatedTransparent, AnimatedOpaque };

struct KindCase {
  const char* name;
  Kind kind;
};

// Frames of awkward widths (padding of 3, 2, 1 and 0 columns), noise with many zeros, a long
// row that overflows the dictionary, a column of width 1.
testing_support::Sprite TestSprite() {
  std::mt19937 rng(7);
  std::vector<tools::ArtFrame> art;
  for (const auto& [w, h] : std::vector<std::pair<std::int16_t, std::int16_t>>{{5, 4}, {6, 3}, {7, 9}, {8, 2}, {400, 3}, {1, 5}}) {
    Bytes px(static_cast<std::size_t>(w * h));
    // About a third of the pixels are forced to 0, so the transparent index turns up often among
    // the noise.
    for (auto& p : px) p = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng() % 256);
    art.push_back({w, h, px, {}});
  }
  return testing_support::LoadArt(art);
}

// The image a frame should decode to: its rows top first, each with its padding columns of 0.
Bytes ExpectedImage(const SprFrame& f, std::int32_t stride) {
  Bytes out;
  // Rows are stored bottom first, so they are copied from the last one back: height 4 and stride 8
  // read offsets 24, 16, 8, 0. Pixels must hold stride times Height bytes.
  for (std::int32_t k = f.Height - 1; k >= 0; --k) {
    const auto at = f.Pixels.begin() + static_cast<std::ptrdiff_t>(k) * stride;
    out.insert(out.end(), at, at + stride);
  }
  return out;
}

class GifDecodesAsWritten : public ::testing::TestWithParam<KindCase> {};

TEST_P(GifDecodesAsWritten, EveryFrameEveryIndex) {
  const Kind kind = GetParam().kind;
  const bool animated = kind == Kind::AnimatedTransparent || kind == Kind::AnimatedOpaque;
  // Transparency and animation are independent, and together they tell the four kinds apart.
  const bool transparent = kind == Kind::Still89a || kind == Kind::AnimatedTransparent;
  const auto sprite = TestSprite();
  GifEncoderState gif;

  std::vector<DecodedGif> files;
  const auto decode = [&](const std::optional<Bytes>& bytes, const std::string& why) {
    ASSERT_TRUE(bytes) << why;
    std::string error;
    auto d = tools::ReadGif(*bytes, error);
    ASSERT_TRUE(d) << error;
    files.push_back(*d);
  };
  std::string why;
  if (animated) {
    const auto bytes = AnimatedGifBytes(gif, sprite.header, MemoryFrames(sprite.frames), sprite.header.Count, transparent, 1, why);
    decode(bytes, why);
  } else {
    // All stills share one encoder state. Six images keep its count far below 512, where an extra
    // clear code would appear.
    for (std::int32_t i = 0; i < sprite.header.Count; ++i) {
      decode(FrameGifBytes(gif, sprite.header, sprite.frames[static_cast<std::size_t>(i)], transparent, why), why);
    }
  }

  std::vector<tools::DecodedImage> images;
  for (const DecodedGif& d : files) {
    EXPECT_EQ(d.version, (transparent || animated) ? "GIF89a" : "GIF87a");
    ASSERT_EQ(d.colors.size(), 768u);
    for (std::size_t c = 0; c < 256; ++c) {
      // Sprite entries are four bytes, blue first; GIF entries are three, red first. For c = 1,
      // colors[3] must equal Palette[6].
      const std::size_t at = 4 * c;
      ASSERT_EQ(d.colors[3 * c], sprite.header.Palette[at + 2]);
      ASSERT_EQ(d.colors[3 * c + 1], sprite.header.Palette[at + 1]);
      ASSERT_EQ(d.colors[3 * c + 2], sprite.header.Palette[at]);
    }
    EXPECT_EQ(d.loopCount, animated ? std::optional<int>(0) : std::nullopt);
    images.insert(images.end(), d.images.begin(), d.images.end());
  }
  if (animated) {
    // The screen takes its width and height from different frames: 400 from the 400x3 one and 9
    // from the 7x9 one.
    EXPECT_EQ(files[0].width, 400);
    EXPECT_EQ(files[0].height, 9);
  }

  // Stops the test on a mismatch, since the loop uses one index for images, frames and, for
  // stills, files.
  ASSERT_EQ(images.size(), static_cast<std::size_t>(sprite.header.Count));
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const SprFrame& f = sprite.frames[i];
    // Rounds the width up to a multiple of four: 5 gives 8, 1 gives 4, and 8 stays 8. Images are
    // expected at this width, not at the frame's own.
    const std::int32_t stride = (f.Width + 3) / 4 * 4;
    const auto& image = images[i];
    EXPECT_EQ(image.left, 0);
    EXPECT_EQ(image.top, 0);
    EXPECT_EQ(image.width, stride);
    EXPECT_EQ(image.height, f.Height);
    EXPECT_EQ(image.pixels, ExpectedImage(f, stride));
    if (!animated) {
      EXPECT_EQ(files[i].width, stride);
      EXPECT_EQ(files[i].height, f.Height);
    }
    // An opaque animation still carries the control extension, because its delay and disposal are
    // stored there. The opaque still has none, which is why it can be GIF87a.
    EXPECT_EQ(image.hasControl, transparent || animated);
    if (image.hasControl) {
      EXPECT_EQ(image.disposal, DISPOSE_BACKGROUND);
      EXPECT_EQ(image.transparent, transparent ? 0 : NO_TRANSPARENT_COLOR);
      // Delays are in hundredths of a second, so animated frames last one second each.
      EXPECT_EQ(image.delay, animated ? 100 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, GifDecodesAsWritten,
                         ::testing::Values(KindCase{"Still89a", Kind::Still89a}, KindCase{"Still87a", Kind::Still87a},
                                           KindCase{"AnimatedTransparent", Kind::AnimatedTransparent},
                                           KindCase{"AnimatedOpaque", Kind::AnimatedOpaque}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pellmire
