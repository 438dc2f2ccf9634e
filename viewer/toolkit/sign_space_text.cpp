/*
 * Writes a number in decimal with a leading blank in place of a plus sign.
 */
#include "viewer/toolkit/sign_space_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pellmire {

std::string SignSpaceText(std::int64_t n) {
  std::string digits = std::to_string(n);
  return n < 0 ? digits : " " + digits;
}

std::string SignSpaceText(double n) {
  // The bound keeps the cast within int64 range; infinities and NaN fail the first test. Negative
  // zero passes and gives " 0".
  if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 9.0e18) {
    return SignSpaceText(static_cast<std::int64_t>(n));
  }
  std::array<char, 32> buf{};
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), n).ptr;
  std::string text(buf.data(), end);
  return n < 0 ? text : " " + text;
}

}  // namespace pellmire
