// Fuzz target: arbitrary bytes as pellmire-pack's inputs, and the SPR writer on arbitrary frames.
//
// The first byte chooses what the rest is: a PNG, a GIF (its images as they are, or drawn on its
// screen), a BMP, a JSON atlas (cut from a fixed sheet), or frames and a palette for the writer.
// The second chooses the budget of decoded bytes (1 byte to 16 MiB) and whether colours are
// remapped and matched to the nearest. A decoder refuses with one line of reason or gives frames
// whose pixels fill their size; every frame packed is written into a file the reader opens, its
// frames of their size and, for indexes kept, of those very indexes. The writer's file is byte
// for byte what the test fixtures' own builder writes, and reads back into its frames.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codecs/png/png_encoder.h"
#include "fuzz/fuzz_check.h"
#include "pack/decode_input.h"
#include "pack/frame_packing.h"
#include "sprite/frame_rows.h"
#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"
#include "sprite/spr_writer.h"
#include "tools/spr_builder.h"

namespace pellmire::fuzz {
namespace {

using pack::DecodedInput;

enum Kind : std::uint8_t { kPng, kGif, kGifComposite, kBmp, kAtlas, kWriter, kKinds };

void RequireLine(const std::string& why) { PELLMIRE_REQUIRE(!why.empty() && why.find('\n') == std::string::npos); }

pack::PackPalette RampPalette() {
  pack::PackPalette palette;
  const Bytes ramp = tools::RampFilePalette();
  std::copy(ramp.begin(), ramp.end(), palette.file.begin());
  palette.source = "ramp";
  return palette;
}

// A 16 x 8 indexed sheet, every pixel its own index.
const Bytes& Sheet() {
  static const Bytes sheet = [] {
    PngImage image;
    image.width = 16;
    image.height = 8;
    for (int i = 0; i < 128; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i + 1));
    std::string why;
    return *EncodePng(image, why);
  }();
  return sheet;
}

// The rows of a frame as read, its stored width each, top first.
Bytes Grid(const SprFrame& frame) {
  Bytes out;
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes scratch(static_cast<std::size_t>(FrameStride(frame)));
  for (std::int32_t y = 0; y < frame.Height; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    out.insert(out.end(), row, row + frame.Width);
  }
  return out;
}

void CheckDecoded(const DecodedInput& input, const pack::MapOptions& options) {
  for (const pack::InputFrame& f : input.frames) {
    PELLMIRE_REQUIRE(f.width >= 0 && f.height >= 0);
    const std::size_t bytes =
        static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * (f.truecolour ? 4 : 1);
    if (f.part) {  // a part of the sheet, inside it and inside its frame
      const pack::SheetPart& p = *f.part;
      PELLMIRE_REQUIRE(p.fromX >= 0 && p.fromY >= 0 && p.fromX + p.width <= input.sheet.width &&
                       p.fromY + p.height <= input.sheet.height);
      PELLMIRE_REQUIRE(p.atX >= 0 && p.atY >= 0 && p.atX + p.width <= f.width && p.atY + p.height <= f.height);
    } else {
      PELLMIRE_REQUIRE(f.pixels.size() == bytes);
    }
    PELLMIRE_REQUIRE(f.truecolour || (f.table >= 0 && static_cast<std::size_t>(f.table) < input.tables.size()));
  }
  const pack::PackPalette palette = RampPalette();
  const std::vector<pack::FrameOutcome> outcomes = pack::PackInputFrames(input, palette, options);
  PELLMIRE_REQUIRE(outcomes.size() == input.frames.size());
  std::vector<PackedSprFrame> packed;
  std::vector<const pack::InputFrame*> sources;
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    if (!outcomes[k].packed) {
      RequireLine(outcomes[k].why);
      continue;
    }
    packed.push_back(*outcomes[k].packed);
    sources.push_back(&input.frames[k]);
  }
  std::string why;
  const auto file = AssembleSpr(packed, palette.file, {}, why);
  if (!file) {
    RequireLine(why);
    return;
  }
  MemorySprInput in(*file);
  SprHeader header;
  SprFrames frames;
  PELLMIRE_REQUIRE(LoadSpr(in, header, frames).outcome == OpenOutcome::Opened);
  PELLMIRE_REQUIRE(header.Count == static_cast<std::int32_t>(packed.size()));
  for (std::size_t k = 0; k < packed.size(); ++k) {
    const SprFrame& f = frames[k];
    PELLMIRE_REQUIRE(f.Width == packed[k].width && f.Height == packed[k].height);
    PELLMIRE_REQUIRE(DecodedLength(packed[k].packed) == std::int64_t{f.Width} * f.Height);
    // Indexes kept (no composite, no remap, an indexed frame) come back as they were.
    const pack::InputFrame& source = *sources[k];
    Bytes scratch;
    const auto pixels = pack::FramePixels(input, source, scratch);
    if (!input.composite && !options.remap && !source.truecolour)
      PELLMIRE_REQUIRE(Grid(f) == Bytes(pixels.begin(), pixels.end()));
  }
}

// Frames and a palette made of the bytes: the writer against the fixtures' builder and the reader.
void CheckWriter(std::span<const std::uint8_t> data) {
  Bytes palette(1024);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = data.empty() ? 0 : data[i % data.size()];
  std::vector<tools::ArtFrame> art;
  std::size_t at = 0;
  while (at + 2 <= data.size() && art.size() < 64) {
    tools::ArtFrame f{static_cast<std::int16_t>(data[at] % 40), static_cast<std::int16_t>(data[at + 1] % 40), {}, {}};
    at += 2;
    // Pixels: a byte below 128 is a run of that many zeros, any other the index it is less 127.
    while (f.Pixels.size() < static_cast<std::size_t>(f.Width * f.Height)) {
      const std::uint8_t b = at < data.size() ? data[at++] : 0;
      if (b < 128) {
        f.Pixels.resize(std::min(f.Pixels.size() + b + 1u, static_cast<std::size_t>(f.Width * f.Height)), 0);
      } else {
        f.Pixels.push_back(static_cast<std::uint8_t>(b - 127));
      }
    }
    art.push_back(f);
  }
  std::vector<IndexedFrame> frames;
  for (const tools::ArtFrame& f : art) frames.push_back({f.Width, f.Height, f.Pixels});
  std::string why;
  const auto file = WriteSprBytes(frames, std::span<const std::uint8_t, 1024>(palette.data(), 1024), {}, why);
  bool empty = false;
  for (const tools::ArtFrame& f : art) empty |= f.Width == 0 || f.Height == 0;
  if (!file) {
    RequireLine(why);
    PELLMIRE_REQUIRE(empty);  // nothing else these frames could break
    return;
  }
  PELLMIRE_REQUIRE(!empty);
  PELLMIRE_REQUIRE(*file == tools::BuildSpr(art, palette));
  MemorySprInput in(*file);
  SprHeader header;
  SprFrames read;
  PELLMIRE_REQUIRE(LoadSpr(in, header, read).outcome == OpenOutcome::Opened);
  PELLMIRE_REQUIRE(header.Palette == ConvertPalette(palette));
  for (std::size_t k = 0; k < art.size(); ++k) PELLMIRE_REQUIRE(Grid(read[k]) == art[k].Pixels);
}

}  // namespace
}  // namespace pellmire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  if (size < 2) return 0;
  const auto kind = static_cast<fuzz::Kind>(data[0] % fuzz::kKinds);
  const std::uint64_t limit = std::uint64_t{1} << (data[1] % 25);
  const pack::MapOptions options{(data[1] & 0x40) != 0, (data[1] & 0x80) != 0};
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  if (kind == fuzz::kWriter) {
    fuzz::CheckWriter(rest);
    return 0;
  }
  pack::DecodeBudget budget(limit);
  std::string why;
  std::optional<pack::DecodedInput> input;
  if (kind == fuzz::kAtlas) {
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (const auto atlas = pack::ParseAtlas(text, why)) {
      bool sheetAtFault = false;
      input = pack::DecodeSheet(*atlas, fuzz::Sheet(), budget, why, sheetAtFault);
      PELLMIRE_REQUIRE(input || !sheetAtFault || limit < 128);  // the sheet is good, and 128 bytes
    }
  } else {
    // Each decoder on its own kind of bytes, whatever they start with.
    const std::uint8_t* signature = kind == fuzz::kPng   ? reinterpret_cast<const std::uint8_t*>("\x89PNG\r\n\x1a\n")
                                    : kind == fuzz::kBmp ? reinterpret_cast<const std::uint8_t*>("BM")
                                                         : reinterpret_cast<const std::uint8_t*>("GIF89a");
    const std::size_t length = kind == fuzz::kPng ? 8 : kind == fuzz::kBmp ? 2 : 6;
    Bytes bytes(signature, signature + length);
    const bool hasSignature = rest.size() >= length && std::equal(bytes.begin(), bytes.end(), rest.begin());
    bytes.insert(bytes.end(), rest.begin() + (hasSignature ? static_cast<std::ptrdiff_t>(length) : 0), rest.end());
    pack::DecodeFailure failure;
    input = pack::DecodeBytes(bytes, "fuzz", {kind == fuzz::kGifComposite}, budget, failure);
    why = failure.why;
  }
  if (!input) {
    fuzz::RequireLine(why);
    return 0;
  }
  fuzz::CheckDecoded(*input, options);
  return 0;
}
