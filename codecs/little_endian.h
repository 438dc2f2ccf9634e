// Little-endian fields appended to a byte buffer, as BMP and GIF store every multi-byte integer.
#pragma once

#include <cstdint>

#include "sprite/spr_records.h"

namespace pellmire {

inline void Put8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }

inline void Put16LE(Bytes& out, std::uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}

inline void Put32LE(Bytes& out, std::uint32_t v) {
  Put16LE(out, v);
  Put16LE(out, v >> 16);
}

}  // namespace pellmire
