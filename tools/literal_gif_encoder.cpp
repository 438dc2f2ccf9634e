/*
 * Writes one image's LZW data: the code size byte, the length-prefixed blocks and the closing
 * zero. Codes stay 9 bits wide, and each row starts with a clear code and an empty dictionary, so
 * no match spans two rows. PutCode appends through out_, which is set only while EncodeImage runs.
 */
#include "tools/literal_gif_encoder.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace pellmire::model {

namespace {

std::string Piece(std::uint8_t pixel) {
  char text[4];
  std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(pixel));
  return text;
}

}  // namespace

std::int32_t LiteralGifEncoder::PowerOfTwo(std::int16_t n) {
  if (powers_[0] == 0) {
    for (int i = 0; i < 32; ++i) powers_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(1u << i);
  }
  if (n < 0 || n > 31) throw std::out_of_range("subscript out of range");
  return powers_[static_cast<std::size_t>(n)];
}

void LiteralGifEncoder::PutCode(std::int16_t code, std::int16_t bits) {
  for (std::int16_t i = 0; i < bits; ++i) {
    // Position 8 means the current byte is full; the next one is opened only when another bit
    // arrives. Byte 0 of the block counts the data bytes, so at 255 the whole block goes out
    // first. Bits go in lowest first: 256 in 9 bits becomes the bytes 0 and 1.
    if (bitPos_ == 8) {
      if (block_[0] == 255) {
        out_->insert(out_->end(), block_.begin(), block_.end());
        block_[0] = 1;
      } else {
        ++block_[0];
      }
      block_[block_[0]] = 0;
      bitPos_ = 0;
    }
    if ((code & PowerOfTwo(i)) > 0) {
      block_[block_[0]] = static_cast<std::uint8_t>(block_[block_[0]] | PowerOfTwo(bitPos_));
    }
    ++bitPos_;
  }
}

void LiteralGifEncoder::ResetDictionary() { dictionary_ = {}; }

void LiteralGifEncoder::EmitClear() {
  ResetDictionary();
  PutCode(256, 9);
}

void LiteralGifEncoder::EncodeImage(const PixelGrid& grid, std::int16_t width, std::int16_t height, Bytes& out) {
  out_ = &out;
  out.push_back(8);
  block_[0] = 0;
  bitPos_ = 8;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max<int>(width, 1)));
  for (std::int16_t y = 0; y < height; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    EmitClear();
    std::string key;
    std::int16_t prefix = row[0];
    for (std::int16_t x = 1; x < width; ++x) {
      key += Piece(row[x]);
      const auto found = dictionary_.find(key);
      if (found != dictionary_.end()) {
        prefix = found->second;
        continue;
      }
      // New codes run from 258 to 510. The next miss clears instead, before a decoder would widen
      // its codes to 10 bits.
      const auto n = static_cast<std::int16_t>(dictionary_.size());
      if (n < 253) {
        dictionary_[key] = static_cast<std::int16_t>(258 + n);
        PutCode(prefix, 9);
      } else {
        PutCode(prefix, 9);
        EmitClear();
      }
      key = Piece(row[x]);
      prefix = row[x];
    }
    PutCode(prefix, 9);
  }
  ++imageCount_;
  // The count carries over between calls: the 512th image sets it back to 258 and adds a clear
  // code.
  if (imageCount_ > 511) {
    imageCount_ = 258;
    PutCode(256, 9);
    ResetDictionary();
  }
  PutCode(257, 9);
  out.insert(out.end(), block_.begin(), block_.begin() + 1 + block_[0]);
  out.push_back(0);
  out_ = nullptr;
}

}  // namespace pellmire::model
