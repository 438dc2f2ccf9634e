/*
 * Finds a row by its start and step, and copies only when the row reaches outside the data.
 */
#include "sprite/pixel_grid.h"

#include <algorithm>
#include <cstring>

namespace pellmire {

const std::uint8_t* PixelGrid::Row(std::int32_t k, std::uint8_t* scratch) const {
  const std::int64_t start = first_ + static_cast<std::int64_t>(k) * step_;
  const auto size = static_cast<std::int64_t>(data_.size());
  if (start >= 0 && start + width_ <= size) return data_.data() + start;

  std::memset(scratch, 0, static_cast<std::size_t>(std::max(width_, 0)));
  // Keeps each byte in its column: with width 4 and start -2, data bytes 0 and 1 land in columns 2
  // and 3.
  const std::int64_t from = std::max<std::int64_t>(start, 0);
  const std::int64_t to = std::min<std::int64_t>(start + width_, size);
  if (from < to) {
    std::memcpy(scratch + (from - start), data_.data() + from, static_cast<std::size_t>(to - from));
  }
  return scratch;
}

}  // namespace pellmire
