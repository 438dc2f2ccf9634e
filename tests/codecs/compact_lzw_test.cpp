// The compact LZW encoder against giflib's encoder (EGifPutLine), a GIF writer this program did
// not write: with the same pixels and code size its greedy stream is byte for byte giflib's,
// unless it cleared the dictionary early, and then it is smaller; the stream of the strings
// chosen ahead is never larger; and giflib's decoder reads every stream back to the pixels.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <random>

#include "codecs/gif/compact_lzw.h"
#include "tests/support/test_support.h"
#include "tools/gif_readback.h"

namespace pellmire {
namespace {

struct Image {
  const char* name;
  std::int32_t width;
  Bytes pixels;
};

int AppendBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A whole GIF file from giflib of one image with a table of 2^bits colours (entry i grey i).
Bytes GiflibFile(const Image& image, int bits) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours);
  const auto height = static_cast<int>(image.pixels.size() / static_cast<std::size_t>(image.width));
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  EXPECT_EQ(EGifPutScreenDesc(gif, image.width, height, 8, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, image.width, height, false, nullptr), GIF_OK);
  Bytes row(static_cast<std::size_t>(image.width));
  for (int y = 0; y < height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width, row.begin());
    EXPECT_EQ(EGifPutLine(gif, row.data(), image.width), GIF_OK);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The image data section of giflib's file: it follows the screen descriptor, the table and the
// image descriptor, and the trailer follows it.
Bytes GiflibData(const Image& image, int bits) {
  const Bytes file = GiflibFile(image, bits);
  return Bytes(file.begin() + 13 + 3 * (1 << bits) + 10, file.end() - 1);
}

std::vector<Image> Images() {
  std::mt19937 rng(21);
  const auto make = [&](const char* name, std::int32_t w, std::int32_t h, auto pixel) {
    Image image{name, w, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel(i);
    return image;
  };
  return {
      make("one pixel", 1, 1, [](std::size_t) { return std::uint8_t{3}; }),
      make("two colours", 17, 9, [&](std::size_t) { return static_cast<std::uint8_t>(rng() % 2); }),
      make("four colours of noise", 64, 64, [&](std::size_t) { return static_cast<std::uint8_t>(rng() % 4); }),
      // Runs longer than any chain, across rows, enough of them to fill the dictionary many times.
      make("runs", 300, 200, [&](std::size_t i) { return static_cast<std::uint8_t>((i / (1 + i % 97)) % 5 * 40); }),
      make("flat", 512, 512, [](std::size_t) { return std::uint8_t{17}; }),
      make("sprite-like", 100, 120, [&](std::size_t i) {
        return static_cast<std::uint8_t>(i % 100 < 20 || i % 100 > 80 ? 0 : 1 + (i / 3 + rng() % 3) % 40);
      }),
      // Large enough that the strings chosen ahead fill the dictionary several times.
      make("sprite-like, large", 300, 200, [](std::size_t i) {
        const std::size_t x = i % 300, y = i / 300;
        return static_cast<std::uint8_t>(x < 60 || x > 240 ? 0 : 1 + (x / 3 + y / 4) % 40 + (x * y % 7) * 30);
      }),
      make("noise", 301, 77, [&](std::size_t) { return static_cast<std::uint8_t>(rng()); }),
      make("noise with zeros", 200, 100, [&](std::size_t) { return static_cast<std::uint8_t>(rng() % 3 ? rng() : 0); }),
      make("128 colours", 90, 90, [&](std::size_t i) { return static_cast<std::uint8_t>((i * 7 + rng() % 2) % 128); }),
  };
}

TEST(CompactLzw, GiflibsStreamOrSmallerAndGiflibReadsItBack) {
  CompactLzwEncoder lzw;
  for (const Image& image : Images()) {
    const std::uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    const std::int32_t bits = MinimumCodeSizeFor(highest);
    for (std::int32_t m = bits; m <= 8; m += 8 - bits + (bits == 8)) {  // the least code size, and 8
      std::size_t greedy = 0;
      for (const LzwStrings strings : {LzwStrings::kGreedy, LzwStrings::kSmallest}) {
        Bytes data;
        lzw.Encode(image.pixels.data(), image.pixels.size(), m, data, strings);
        const Bytes giflib = GiflibData(image, m);
        EXPECT_LE(data.size(), giflib.size()) << image.name << " at code size " << m;
        // Sprite-like pictures never clear early: there the greedy stream is giflib's own.
        if (strings == LzwStrings::kGreedy && std::string(image.name).find("noise") == std::string::npos) {
          EXPECT_EQ(data, giflib) << image.name << " " << m;
        }
        // Strings chosen ahead pay on a sprite's picture.
        if (strings == LzwStrings::kGreedy) greedy = data.size();
        if (strings == LzwStrings::kSmallest && std::string(image.name).starts_with("sprite-like")) {
          EXPECT_LT(data.size(), greedy) << m;
        }

        // The stream in giflib's file in place of giflib's own, read back by giflib.
        Bytes file = GiflibFile(image, m);
        const std::size_t at = 13 + 3 * (std::size_t{1} << m) + 10;
        file.erase(file.begin() + static_cast<std::ptrdiff_t>(at), file.end() - 1);
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), data.begin(), data.end());
        std::string why;
        const auto decoded = tools::ReadGif(file, why);
        ASSERT_TRUE(decoded) << image.name << ": " << why;
        ASSERT_EQ(decoded->images.size(), 1u);
        EXPECT_EQ(decoded->images[0].pixels, image.pixels) << image.name << " " << m;
      }
    }
  }
}

TEST(CompactLzw, NoiseClearsEarlyAndIsSmallerThanGiflib) {
  std::mt19937 rng(5);
  Image noise{"noise", 256, Bytes(256 * 256)};
  for (auto& p : noise.pixels) p = static_cast<std::uint8_t>(rng());
  Bytes data;
  CompactLzwEncoder().Encode(noise.pixels.data(), noise.pixels.size(), 8, data);
  // Codes kept at 9 bits by clearing before they widen: well under giflib's codes of up to 12.
  EXPECT_LT(static_cast<double>(data.size()), 0.85 * static_cast<double>(GiflibData(noise, 8).size()));
}

TEST(CompactLzw, EmptyImageAndRefusals) {
  CompactLzwEncoder lzw;
  Bytes data;
  lzw.Encode(nullptr, 0, 2, data);
  // Code size 2, then one sub-block with the clear code 4 and the end code 5 in 3 bits each.
  EXPECT_EQ(data, (Bytes{2, 1, 0x2C, 0}));
  const Bytes pixels{0, 1, 4};
  EXPECT_THROW(lzw.Encode(pixels.data(), pixels.size(), 2, data), std::invalid_argument);
  EXPECT_THROW(lzw.Encode(pixels.data(), pixels.size(), 1, data), std::invalid_argument);
  EXPECT_THROW(lzw.Encode(pixels.data(), pixels.size(), 9, data), std::invalid_argument);
  EXPECT_EQ(MinimumCodeSizeFor(0), 2);
  EXPECT_EQ(MinimumCodeSizeFor(4), 3);
  EXPECT_EQ(MinimumCodeSizeFor(255), 8);
}

}  // namespace
}  // namespace pellmire
