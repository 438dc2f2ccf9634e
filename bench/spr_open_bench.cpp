// OpenSpr on a large generated sprite file (in the page cache), in bytes of decoded pixels per
// second: the padded pixel strings the reader hands over.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/bench_grids.h"
#include "sprite/spr_reader.h"
#include "tools/spr_builder.h"

namespace pellmire::bench {
namespace {

// 1,000 sprite-like frames of 161 x 200 (odd width: every row padded; packed data stays below
// the format's 32,767 bytes per frame), about 33 MB of pixels, written once and removed at exit.
struct LargeSpriteFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pellmire-bench-" + std::to_string(::getpid()) + ".spr");
  LargeSpriteFile() {
    std::vector<tools::ArtFrame> art;
    for (unsigned k = 0; k < 1000; ++k) {
      const Grid g = SpriteLike(161, 200, k);
      art.push_back({static_cast<std::int16_t>(g.width), static_cast<std::int16_t>(g.height), g.cells, {}});
    }
    const Bytes file = tools::BuildSpr(art, tools::RampFilePalette());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  ~LargeSpriteFile() { std::filesystem::remove(path); }
};

const std::string& LargeSprite() {
  static const LargeSpriteFile file;
  static const std::string path = file.path.string();
  return path;
}

void BM_OpenSpr(benchmark::State& state) {
  const std::string& path = LargeSprite();
  std::int64_t pixels = 0;
  for (auto _ : state) {
    SprHeader header;
    SprFrames frames;
    if (OpenSpr(path, header, frames).outcome != OpenOutcome::Opened) {
      state.SkipWithError("the sprite did not open");
      break;
    }
    pixels = 0;
    for (const SprFrame& f : frames) pixels += static_cast<std::int64_t>(f.Pixels.size());
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
}
BENCHMARK(BM_OpenSpr)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellmire::bench
