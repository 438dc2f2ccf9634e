// EncodeImage and the compact forms' LZW encoder against giflib's encoder (EGifPutLine into memory,
// the same standard LZW as the compact encoder's, and at 8 bits, its code size) and the literal model,
// on the same frames: every benchmark goes through many distinct frames in turn (a generated
// sprite of 300 sprite-like frames, larger sprite-like frames, noise, flat pictures), one frame
// an iteration, so that no figure comes from a processor that has learnt one grid. Throughput
// is in pixels (bytes of indexes) per second, on one core.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "bench/bench_grids.h"
#include "codecs/gif/compact_lzw.h"
#include "codecs/gif/gif_encoder.h"
#include "tools/literal_gif_encoder.h"

namespace pellmire::bench {
namespace {

enum class FrameSet { Sprite100x120, Sprite512x512, Noise2048x2048, Flat1024x1024 };

const std::vector<Grid>& FramesOf(FrameSet set) {
  static std::map<FrameSet, std::vector<Grid>> sets;
  auto found = sets.find(set);
  if (found != sets.end()) return found->second;
  std::vector<Grid> frames;
  switch (set) {
    case FrameSet::Sprite100x120: frames = Frames(300, 1, [](unsigned k) { return SpriteLike(100, 120, k); }); break;
    case FrameSet::Sprite512x512: frames = Frames(24, 1000, [](unsigned k) { return SpriteLike(512, 512, k); }); break;
    case FrameSet::Noise2048x2048: frames = Frames(4, 2000, [](unsigned k) { return Noise(2048, 2048, k); }); break;
    case FrameSet::Flat1024x1024:
      frames = Frames(16, 0, [](unsigned k) { return Flat(1024, 1024, static_cast<std::uint8_t>(k * 16 + 1)); });
      break;
  }
  return sets.emplace(set, std::move(frames)).first->second;
}

PixelGrid ViewOf(const Grid& g) { return PixelGrid::TopDown(g.cells, g.width, g.height, g.width); }

// Goes through the frames in turn, one an iteration; `encode(frame)` returns the bytes it wrote.
template <class Encode>
void EachFrame(benchmark::State& state, FrameSet set, Encode&& encode) {
  const std::vector<Grid>& frames = FramesOf(set);
  std::size_t k = 0;
  std::int64_t pixels = 0;
  std::size_t outBytes = 0;
  for (auto _ : state) {
    const Grid& g = frames[k];
    k = k + 1 == frames.size() ? 0 : k + 1;
    outBytes += encode(g);
    pixels += static_cast<std::int64_t>(g.cells.size());
  }
  state.SetBytesProcessed(pixels);
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["out_per_pixel"] = static_cast<double>(outBytes) / static_cast<double>(std::max<std::int64_t>(pixels, 1));
}

void BM_EncodeImage(benchmark::State& state, FrameSet set) {
  GifEncoderState gif;
  Bytes out;
  EachFrame(state, set, [&](const Grid& g) {
    out.clear();
    gif.EncodeImage(ViewOf(g), g.width, g.height, out);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  });
}

void BM_CompactLzw(benchmark::State& state, FrameSet set) {
  CompactLzwEncoder lzw;
  Bytes out;
  EachFrame(state, set, [&](const Grid& g) {
    out.clear();
    lzw.Encode(g.cells.data(), g.cells.size(), 8, out);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  });
}

// The greedy strings only: giflib's stream, or smaller where a clear code comes early.
void BM_CompactLzwGreedy(benchmark::State& state, FrameSet set) {
  CompactLzwEncoder lzw;
  Bytes out;
  EachFrame(state, set, [&](const Grid& g) {
    out.clear();
    lzw.Encode(g.cells.data(), g.cells.size(), 8, out, LzwStrings::kGreedy);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  });
}

void BM_LiteralModel(benchmark::State& state, FrameSet set) {
  model::LiteralGifEncoder m;
  Bytes out;
  EachFrame(state, set, [&](const Grid& g) {
    out.clear();
    m.EncodeImage(ViewOf(g), static_cast<std::int16_t>(g.width), static_cast<std::int16_t>(g.height), out);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  });
}

int AppendToBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// giflib writes a whole file; the header and colour table are a fixed 800 bytes or so.
void BM_Giflib(benchmark::State& state, FrameSet set) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), 0};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  Bytes out;
  std::vector<GifPixelType> row;
  EachFrame(state, set, [&](const Grid& g) -> std::size_t {
    out.clear();
    row.resize(static_cast<std::size_t>(g.width));
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToBytes, &error);
    if (gif == nullptr || EGifPutScreenDesc(gif, g.width, g.height, 8, 0, map) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, g.width, g.height, false, nullptr) != GIF_OK) {
      state.SkipWithError("giflib refused the image");
      return 0;
    }
    for (std::int32_t y = 0; y < g.height; ++y) {
      std::memcpy(row.data(), g.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width), row.size());
      EGifPutLine(gif, row.data(), g.width);
    }
    EGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  });
  GifFreeMapObject(map);
}

#define PELLMIRE_FRAME_BENCHES(set)                                             \
  BENCHMARK_CAPTURE(BM_EncodeImage, set, FrameSet::set);                        \
  BENCHMARK_CAPTURE(BM_CompactLzw, set, FrameSet::set);                         \
  BENCHMARK_CAPTURE(BM_CompactLzwGreedy, set, FrameSet::set);                   \
  BENCHMARK_CAPTURE(BM_Giflib, set, FrameSet::set);                             \
  BENCHMARK_CAPTURE(BM_LiteralModel, set, FrameSet::set)->Unit(benchmark::kMillisecond)

PELLMIRE_FRAME_BENCHES(Sprite100x120);
PELLMIRE_FRAME_BENCHES(Sprite512x512);
PELLMIRE_FRAME_BENCHES(Noise2048x2048);
PELLMIRE_FRAME_BENCHES(Flat1024x1024);

}  // namespace
}  // namespace pellmire::bench
