// Builds SPR file bytes from frames and a palette: the other direction of the reader, for test
// fixtures and the sample generator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::tools {

// One frame as an artist sees it: `Pixels` holds Width x Height palette indexes, top row first,
// no padding. `Packed`, when set, is written instead of packing `Pixels` (for damaged fixtures).
struct ArtFrame {
  std::int16_t Width = 0;
  std::int16_t Height = 0;
  Bytes Pixels;
  std::optional<Bytes> Packed;
};

// Zero-run packing: every run of zero pixels becomes 0, n (runs longer than 255 are split);
// every other pixel stands for itself.
Bytes PackPixels(std::span<const std::uint8_t> pixels);

struct SprLayout {
  std::uint8_t Signature[4] = {0x53, 0x50, 0x01, 0x02};
  std::optional<std::int16_t> Count;  // written instead of the number of frames
  Bytes Gap;                          // bytes between the last frame record and the palette
};

// A whole SPR file: signature, count, 2 ignored bytes, frame records, then the 1024-byte palette
// in file form (red, green, blue, alpha per entry). `filePalette` shorter than 1024 is padded.
Bytes BuildSpr(const std::vector<ArtFrame>& frames, std::span<const std::uint8_t> filePalette,
               const SprLayout& layout = {});

// A palette in file form: entry i is (i, 255 - i, i * 7 mod 256, 0xFF) - every entry distinct.
Bytes RampFilePalette();

}  // namespace pellmire::tools
