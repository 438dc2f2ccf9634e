// The GIF code stream written the slow, literal way: a map keyed by text (three decimal digits per
// pixel), a 256-byte block and one bit at a time. It is the model the real encoder is checked
// against, and the slow peer in the benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "sprite/pixel_grid.h"
#include "sprite/spr_records.h"

namespace pellmire::model {

class LiteralGifEncoder {
 public:
  void EncodeImage(const PixelGrid& grid, std::int16_t width, std::int16_t height, Bytes& out);
  std::int16_t ImageCount() const { return imageCount_; }

 private:
  std::int32_t PowerOfTwo(std::int16_t n);
  void PutCode(std::int16_t code, std::int16_t bits);
  void ResetDictionary();
  void EmitClear();

  std::map<std::string, std::int16_t> dictionary_;
  std::array<std::uint8_t, 256> block_{};
  std::int16_t bitPos_ = 0;
  std::int16_t imageCount_ = 0;
  std::array<std::int32_t, 32> powers_{};
  Bytes* out_ = nullptr;
};

}  // namespace pellmire::model
