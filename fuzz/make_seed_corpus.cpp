// Writes the seed corpus of the fuzz targets into a folder: good sprites, zero-sized frames, long
// zero runs, wrong signatures and each kind of damage the reader recognises, one file per case;
// and pellmire-pack's inputs (PNG, GIF, BMP, atlases, writer frames) behind the two bytes by which
// its target chooses their kind and its budget.
//   make_seed_corpus OUT_DIR
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "codecs/bmp/bmp_file.h"
#include "codecs/gif/gif_files.h"
#include "codecs/png/png_frames.h"
#include "sprite/spr_reader.h"
#include "tools/spr_builder.h"

namespace {

using pellmire::Bytes;
using pellmire::tools::ArtFrame;
using pellmire::tools::BuildSpr;
using pellmire::tools::RampFilePalette;
using pellmire::tools::SprLayout;

// A frame whose pixels are a pattern with zero runs in it, so packing has both kinds of byte.
ArtFrame Pattern(std::int16_t width, std::int16_t height, int zeroEvery) {
  ArtFrame f{width, height, {}, {}};
  for (int i = 0; i < width * height; ++i) {
    f.Pixels.push_back(static_cast<std::uint8_t>(i % zeroEvery < zeroEvery / 2 ? 0 : 1 + i % 254));
  }
  return f;
}

ArtFrame Packed(std::int16_t width, std::int16_t height, Bytes packed) { return {width, height, {}, std::move(packed)}; }

// The 16-bit field at `offset` set to `value`, for sizes the builder would not write.
Bytes Patch16(Bytes bytes, std::size_t offset, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(u & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(u >> 8);
  return bytes;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
  const Bytes palette = RampFilePalette();
  const std::vector<ArtFrame> three = {{3, 2, {5, 0, 0, 0, 7, 8}, {}}, {4, 1, {1, 2, 3, 4}, {}}, {1, 2, {9, 0}, {}}};
  SprLayout swapped;
  swapped.Signature[2] = 0x02;
  swapped.Signature[3] = 0x01;
  SprLayout gif;
  std::copy_n("GIF8", 4, gif.Signature);
  SprLayout negativeCount;
  negativeCount.Count = -1;
  SprLayout countPastRecords;
  countPastRecords.Count = 9;
  SprLayout gap;
  gap.Gap = Bytes(40, 0xEE);

  // Enough images for the encoder's image count to wrap (at 512) within one input.
  std::vector<ArtFrame> tiny(200, ArtFrame{1, 1, {5}, {}});
  std::vector<ArtFrame> many;
  for (std::int16_t k = 1; k <= 40; ++k) many.push_back(Pattern(static_cast<std::int16_t>(k % 9 + 1), k, 3));

  Bytes longRuns;  // pairs (0, 255): 255 pixels, each a 4-byte row of a frame of width 1
  for (int i = 0; i < 200; ++i) longRuns.insert(longRuns.end(), {0, 255});
  // The ignored header bytes 6 and 7 choose the reader fuzz target's budget: 2^16 bytes here.
  Bytes narrowOverBudget = BuildSpr({Packed(1, 1, longRuns)}, palette);
  narrowOverBudget[6] = 16;
  narrowOverBudget[7] = 1;
  return {
      {"good-three-frames.spr", BuildSpr(three, palette)},
      {"good-no-frames.spr", BuildSpr({}, palette)},
      {"good-many-frames.spr", BuildSpr(many, palette)},
      {"good-many-tiny-frames.spr", BuildSpr(tiny, palette)},
      {"good-96x64.spr", BuildSpr({Pattern(96, 64, 7)}, palette)},
      {"good-gap-before-palette.spr", BuildSpr(three, palette, gap)},
      {"short-last-row.spr", BuildSpr({Packed(5, 2, {1, 2, 3, 4, 5, 6, 7})}, palette)},
      {"lone-zero-at-end.spr", BuildSpr({Packed(3, 1, {4, 5, 0})}, palette)},
      {"zero-sized-frames.spr",
       BuildSpr({Packed(0, 0, {}), Packed(7, 0, {}), Packed(0, 3, {0, 0}), Packed(2, 2, {})}, palette)},
      {"long-zero-runs.spr", BuildSpr({Pattern(64, 64, 512), Packed(1, 255, {0, 255})}, palette)},
      {"long-zero-runs-narrow.spr", BuildSpr({Packed(1, 1, {0, 255, 0, 255, 0, 255, 0, 255})}, palette)},
      // Over the default budget of decoded bytes from a kilobyte of file, and just inside it.
      {"budget-huge-empty-frames.spr", BuildSpr({Packed(32767, 32767, {}), Packed(32767, 32767, {})}, palette)},
      {"budget-just-inside.spr", BuildSpr({Packed(32767, 32767, {})}, palette)},
      {"budget-long-runs-narrow.spr", narrowOverBudget},
      {"wide-one-pixel.spr", BuildSpr({Packed(32767, 1, {9})}, palette)},
      {"tall-one-column.spr", BuildSpr({Packed(1, 32767, {0, 255, 0, 255})}, palette)},
      {"wrong-signature-swapped.spr", BuildSpr(three, palette, swapped)},
      {"wrong-signature-gif.spr", BuildSpr(three, palette, gif)},
      {"shorter-than-palette.spr", Cut(BuildSpr({}, palette), 1023)},
      {"negative-count.spr", BuildSpr(three, palette, negativeCount)},
      {"negative-width.spr", BuildSpr({Packed(-3, 2, {1, 2})}, palette)},
      {"negative-packed-size.spr", Patch16(BuildSpr({Packed(3, 2, {1, 2})}, palette), 12, -2)},
      {"count-past-records.spr", BuildSpr(three, palette, countPastRecords)},
      {"zero-width-with-pixels.spr", BuildSpr({Packed(0, 2, {1, 2, 3})}, palette)},
      {"zero-height-with-pixels.spr", BuildSpr({Packed(4, 0, {1, 2, 3})}, palette)},
  };
}

// A seed of the pack target: its kind (0 PNG, 1 GIF, 2 GIF drawn on its screen, 3 BMP, 4 atlas,
// 5 writer frames), a budget of 2^20 bytes with colours remapped, then the bytes.
Bytes PackSeed(std::uint8_t kind, const Bytes& bytes) {
  Bytes seed = {kind, 20 | 0x40};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  return seed;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::vector<std::pair<std::string, Bytes>> PackSeeds() {
  using namespace pellmire;
  const Bytes file = BuildSpr({Pattern(6, 5, 4), Pattern(3, 7, 3), {2, 2, {1, 0, 0, 2}, {}}}, RampFilePalette());
  MemorySprInput in(file);
  SprHeader header;
  SprFrames frames;
  LoadSpr(in, header, frames);
  std::string why;
  GifEncoderState gif;
  const Bytes png = *EncodePng(*FramePngImage(header, frames[0], {}, why), why);
  PngImage rgba;
  rgba.kind = PngImage::Kind::Rgba;
  rgba.width = 2;
  rgba.height = 2;
  rgba.pixels = {0, 255, 0, 255, 0, 0, 0, 0, 7, 7, 7, 128, 255, 0, 0, 255};
  const Bytes animation = *AnimatedGifBytes(gif, header, MemoryFrames(frames), 3, true, 1, why);
  const std::string atlas = R"({"frames": [{"filename": "a", "frame": {"x": 1, "y": 1, "w": 4, "h": 3}},
      {"filename": "b", "frame": {"x": 8, "y": 0, "w": 2, "h": 2}, "trimmed": true,
       "spriteSourceSize": {"x": 1, "y": 1, "w": 2, "h": 2}, "sourceSize": {"w": 4, "h": 4}}], "meta": {"image": "s.png"}})";
  const std::string hash = R"({"frames": {"z": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8}}, "a": {"frame": {"x": 2, "y": 2, "w": 1, "h": 1}}}})";
  return {
      {"pack-indexed.png", PackSeed(0, png)},
      {"pack-rgba.png", PackSeed(0, *EncodePng(rgba, why))},
      {"pack-animation.gif", PackSeed(1, animation)},
      {"pack-animation-composite.gif", PackSeed(2, animation)},
      {"pack-frame.bmp", PackSeed(3, *BmpFileBytes(header, frames[1], why))},
      {"pack-array.json", PackSeed(4, AsBytes(atlas))},
      {"pack-hash.json", PackSeed(4, AsBytes(hash))},
      {"pack-writer-frames", PackSeed(5, {3, 2, 1, 200, 0, 130, 4, 4, 127, 127, 140, 0, 1, 39, 39, 5, 200})},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seed_corpus OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  auto seeds = Seeds();
  for (auto& seed : PackSeeds()) seeds.push_back(std::move(seed));
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "cannot write " << (dir / name) << '\n';
      return 1;
    }
  }
  return 0;
}
