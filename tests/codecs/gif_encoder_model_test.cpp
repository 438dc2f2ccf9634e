// The encoder against the literal model (text keys, one bit at a time): the same grids give the
// same bytes, before and across the image-count wrap.
#include <gtest/gtest.h>

#include <random>

#include "codecs/gif/gif_encoder.h"
#include "tests/support/test_support.h"
#include "tools/literal_gif_encoder.h"

namespace pellmire {
namespace {

using testing_support::GridOf;
using testing_support::OwnedGrid;
using testing_support::RowWithoutRepeatedPairs;

struct GridCase {
  std::string name;
  OwnedGrid grid;
};

OwnedGrid Random(std::int32_t w, std::int32_t h, unsigned colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> rows(static_cast<std::size_t>(h), Bytes(static_cast<std::size_t>(w)));
  for (Bytes& r : rows) {
    for (auto& p : r) p = static_cast<std::uint8_t>(rng() % colours);
  }
  return GridOf(rows);
}

// Runs of one colour with random lengths, so that long strings build up in the dictionary.
OwnedGrid Runs(std::int32_t w, std::int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> rows;
  for (std::int32_t y = 0; y < h; ++y) {
    Bytes r;
    while (static_cast<std::int32_t>(r.size()) < w) r.insert(r.end(), 1 + rng() % 60, static_cast<std::uint8_t>(rng() % 3));
    r.resize(static_cast<std::size_t>(w));
    rows.push_back(r);
  }
  return GridOf(rows);
}

std::vector<GridCase> Cases() {
  std::vector<GridCase> cases;
  cases.push_back({"Noise64x48", Random(64, 48, 256, 1)});
  cases.push_back({"FewColours300x20", Random(300, 20, 4, 2)});
  cases.push_back({"TwoColours700x3", Random(700, 3, 2, 3)});
  cases.push_back({"LongRuns1000x8", Runs(1000, 8, 4)});
  cases.push_back({"Flat1200x2", GridOf({Bytes(1200, 9), Bytes(1200, 0)})});
  // Long enough that the dictionary fills, and clears, while a run is being walked.
  cases.push_back({"RunsOverflowing30000x2", Runs(30000, 2, 8)});
  cases.push_back({"FlatOverflowing32767x1", GridOf({Bytes(32767, 4)})});
  cases.push_back({"Width1Column", GridOf({{3}, {0}, {255}, {3}})});
  for (const std::size_t w : {std::size_t{224}, std::size_t{225}, std::size_t{255}, std::size_t{1000}}) {
    cases.push_back(
        {"NoRepeatedPairs" + std::to_string(w), GridOf({RowWithoutRepeatedPairs(w, 0), RowWithoutRepeatedPairs(w, 77)})});
  }
  cases.push_back({"Height0", GridOf({})});
  cases.push_back({"Height1", Random(37, 1, 256, 5)});
  return cases;
}

Bytes EncodeFast(GifEncoderState& gif, const OwnedGrid& g) {
  Bytes out;
  gif.EncodeImage(g.view(), g.width, g.height, out);
  return out;
}

Bytes EncodeModel(model::LiteralGifEncoder& m, const OwnedGrid& g) {
  Bytes out;
  m.EncodeImage(g.view(), static_cast<std::int16_t>(g.width), static_cast<std::int16_t>(g.height), out);
  return out;
}

TEST(GifEncoderAgainstModel, EveryGridGivesTheModelsBytes) {
  for (const GridCase& c : Cases()) {
    GifEncoderState gif;
    model::LiteralGifEncoder m;
    EXPECT_EQ(EncodeFast(gif, c.grid), EncodeModel(m, c.grid)) << c.name;
  }
}

TEST(GifEncoderAgainstModel, OneStateAcrossTheImageCountWrap) {
  // 1,030 images through one state each, past the wraps at the 512th and the 766th and up to the
  // 1,020th: every grid kind now and then and around each wrap, small noise in between.
  const std::vector<GridCase> cases = Cases();
  const OwnedGrid small = Random(5, 3, 256, 6);
  const auto nearWrap = [](int image) {
    for (int wrap : {512, 766, 1020}) {
      if (image >= wrap - 8 && image <= wrap + 8) return true;
    }
    return false;
  };
  GifEncoderState gif;
  model::LiteralGifEncoder m;
  for (int image = 1; image <= 1030; ++image) {
    const bool full = image % 16 == 0 || nearWrap(image);
    const OwnedGrid& g = full ? cases[static_cast<std::size_t>(image) % cases.size()].grid : small;
    ASSERT_EQ(EncodeFast(gif, g), EncodeModel(m, g)) << "image " << image;
    ASSERT_EQ(gif.ImageCount(), m.ImageCount()) << "image " << image;
  }
}

}  // namespace
}  // namespace pellmire
