// Where a codec's bytes go: a file being written, a piece in memory. Codecs only make bytes; the
// caller decides where they land and whether they could be kept (a file remembers its first
// failed write and reports it when it is committed).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pellmire {

using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// A sink that appends to `out`.
inline ByteSink AppendTo(std::vector<std::uint8_t>& out) {
  return [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
}

}  // namespace pellmire
