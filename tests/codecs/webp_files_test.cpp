// The WebP files read back by libwebp's own decoders (WebPAnimDecoder, which composites each
// frame on the canvas as anim_dump does, and WebPDecodeRGBA): every frame, at its time, equal to
// the frame's palette colours, index 0 transparent unless opaque; timing and loop count; and the
// reasons for what cannot be a WebP file.
#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/demux.h>

#include "codecs/webp/webp_files.h"
#include "sprite/palette_colors.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::Sprite;

struct Decoded {
  int width = 0, height = 0, loops = -1;
  std::vector<std::pair<int, Bytes>> frames;  // start time in ms, RGBA of the canvas
};

Decoded DecodeAnimation(const Bytes& file) {
  Decoded d;
  WebPData data{file.data(), file.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  EXPECT_NE(decoder, nullptr);
  if (decoder == nullptr) return d;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  d.width = static_cast<int>(info.canvas_width);
  d.height = static_cast<int>(info.canvas_height);
  d.loops = static_cast<int>(info.loop_count);
  int start = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* rgba = nullptr;
    int end = 0;
    EXPECT_TRUE(WebPAnimDecoderGetNext(decoder, &rgba, &end));
    d.frames.emplace_back(start, Bytes(rgba, rgba + static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4));
    start = end;
  }
  WebPAnimDecoderDelete(decoder);
  return d;
}

// The frame's colours on a canvas of w x h (transparent around it), every clear pixel 0, 0, 0, 0.
Bytes Expected(const SprHeader& header, const SprFrame& frame, bool opaque, int w, int h) {
  Bytes rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  const std::int32_t stride = (frame.Width + 3) / 4 * 4;
  for (int y = 0; y < frame.Height; ++y) {
    for (int x = 0; x < frame.Width; ++x) {
      const std::uint8_t p = frame.Pixels[static_cast<std::size_t>((frame.Height - 1 - y) * stride + x)];
      if (p == 0 && !opaque) continue;
      const Rgb c = PaletteEntry(header.Palette, p);
      std::uint8_t* to = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      to[0] = c.red;
      to[1] = c.green;
      to[2] = c.blue;
      to[3] = 255;
    }
  }
  return rgba;
}

Bytes Cleaned(Bytes rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] == 0) std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i), 4, 0);
  }
  return rgba;
}

tools::ArtFrame Art(std::int16_t w, std::int16_t h, unsigned seed) {
  tools::ArtFrame f{w, h, Bytes(static_cast<std::size_t>(w * h)), {}};
  for (std::size_t i = 0; i < f.Pixels.size(); ++i) f.Pixels[i] = static_cast<std::uint8_t>((i * 7 + seed) % 5 == 0 ? 0 : (i + seed) % 200);
  return f;
}

TEST(WebpFiles, AnimationFramesAtTheirTimes) {
  // Frames of different sizes (odd widths: no padding columns in WebP), one repeated (libwebp
  // merges it into the time of the one before), one empty.
  const Sprite sprite = testing_support::LoadArt({Art(13, 9, 1), Art(7, 11, 2), Art(7, 11, 2), Art(13, 11, 3),
                                                  tools::ArtFrame{5, 5, Bytes(25), {}}, Art(2, 3, 4)});
  const MemoryFrames frames(sprite.frames);
  const std::int32_t n = sprite.header.Count;
  for (const bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    Bytes file;
    const AnimationTiming timing{100, 8, 2};
    ASSERT_EQ(WriteWebpAnimation(sprite.header, frames, n, opaque, timing, {}, 4, AppendTo(file)), "");
    const Decoded d = DecodeAnimation(file);
    EXPECT_EQ(d.width, 13);
    EXPECT_EQ(d.height, 11);
    EXPECT_EQ(d.loops, 2);
    ASSERT_FALSE(d.frames.empty());
    for (std::int32_t k = 0; k < n; ++k) {
      const int at = (k * 1000 + 4) / 8;  // 125 ms a frame
      const auto shown = std::find_if(d.frames.rbegin(), d.frames.rend(), [&](const auto& f) { return f.first <= at; });
      ASSERT_NE(shown, d.frames.rend());
      EXPECT_EQ(Cleaned(shown->second), Expected(sprite.header, sprite.frames[static_cast<std::size_t>(k)], opaque, 13, 11))
          << "frame " << k + 1;
    }
    EXPECT_LT(d.frames.size(), static_cast<std::size_t>(n));  // the repeated frame is merged
    Bytes again;
    ASSERT_EQ(WriteWebpAnimation(sprite.header, frames, n, opaque, timing, {}, 1, AppendTo(again)), "");
    EXPECT_EQ(again, file);
  }
}

TEST(WebpFiles, StillFrame) {
  const Sprite sprite = testing_support::LoadArt({Art(13, 9, 1)});
  for (const bool opaque : {false, true}) {
    std::string why;
    const auto file = FrameWebpBytes(sprite.header, sprite.frames[0], opaque, why);
    ASSERT_TRUE(file) << why;
    int w = 0, h = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(file->data(), file->size(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(Cleaned(Bytes(rgba, rgba + w * h * 4)), Expected(sprite.header, sprite.frames[0], opaque, 13, 9));
    WebPFree(rgba);
  }
}

TEST(WebpFiles, WhatCannotBeAWebpFile) {
  const Sprite empty = testing_support::LoadArt({tools::ArtFrame{0, 4, {}, {}}});
  std::string why;
  EXPECT_FALSE(FrameWebpBytes(empty.header, empty.frames[0], false, why));
  EXPECT_EQ(why, "frame 1 is 0 x 4 pixels; a WebP image needs at least one");
  EXPECT_EQ(WebpAnimationProblem(empty.header, MemoryFrames(empty.frames), 1), "no frame has pixels to show");
  EXPECT_EQ(StillWebpProblem(empty.header, FrameShape{2, 16384, 1, 16384}),
            "frame 2 is 16384 x 1 pixels, larger than a WebP image can be");
  EXPECT_NE(StillWebpProblem(SprHeader{}, FrameShape{1, 1, 1, 4}).find("no palette"), std::string::npos);
  const Sprite thin = testing_support::LoadArt({tools::ArtFrame{16000, 1, Bytes(16000, 3), {}},
                                                tools::ArtFrame{1, 16000, Bytes(16000, 3), {}}});
  EXPECT_EQ(WebpAnimationProblem(thin.header, MemoryFrames(thin.frames), 2),
            "the frames' shapes differ too much for one WebP canvas of 16000 x 16000 pixels");
}

}  // namespace
}  // namespace pellmire
