/*
 * Assembles SPR bytes by appending to one buffer, so the order of statements in BuildSpr is the
 * order of fields in the file. Pixels go through PackPixels unless a frame brings its own packed
 * bytes, and RampFilePalette makes a palette that BuildSpr can take.
 */
#include "tools/spr_builder.h"

#include <algorithm>

namespace pellmire::tools {

namespace {

// Low byte first; the cast keeps the low 16 bits, so -1 becomes FF FF.
void Put16(Bytes& out, std::int32_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

}  // namespace

Bytes PackPixels(std::span<const std::uint8_t> pixels) {
  Bytes out;
  out.reserve(pixels.size());
  for (std::size_t i = 0; i < pixels.size();) {
    if (pixels[i] != 0) {
      out.push_back(pixels[i++]);
      continue;
    }
    // A run stops at 255 so that its length fits one byte: 300 zeros become 0, 255, 0, 45.
    std::size_t run = 0;
    while (i < pixels.size() && pixels[i] == 0 && run < 255) {
      ++run;
      ++i;
    }
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(run));
  }
  return out;
}

Bytes BuildSpr(const std::vector<ArtFrame>& frames, std::span<const std::uint8_t> filePalette, const SprLayout& layout) {
  Bytes out(layout.Signature, layout.Signature + 4);
  Put16(out, layout.Count.value_or(static_cast<std::int16_t>(frames.size())));
  Put16(out, 0);
  for (const ArtFrame& f : frames) {
    const Bytes packed = f.Packed.value_or(PackPixels(f.Pixels));
    Put16(out, f.Width);
    Put16(out, f.Height);
    Put16(out, static_cast<std::int32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  out.insert(out.end(), layout.Gap.begin(), layout.Gap.end());
  // A palette longer than 1024 bytes is cut here; a shorter one is filled up with zeros below.
  const std::size_t n = std::min<std::size_t>(filePalette.size(), 1024);
  out.insert(out.end(), filePalette.begin(), filePalette.begin() + static_cast<std::ptrdiff_t>(n));
  out.resize(out.size() + (1024 - n), 0);
  return out;
}

Bytes RampFilePalette() {
  Bytes p;
  p.reserve(1024);
  for (int i = 0; i < 256; ++i) {
    p.push_back(static_cast<std::uint8_t>(i));
    p.push_back(static_cast<std::uint8_t>(255 - i));
    // The product wraps at 256: entry 40 gives 280 - 256 = 24.
    p.push_back(static_cast<std::uint8_t>((i * 7) % 256));
    p.push_back(0xFF);
  }
  return p;
}

}  // namespace pellmire::tools
