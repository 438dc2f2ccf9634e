/*
 * Turns byte counts into short readable text and such text back into byte counts, in steps of
 * 1024. Formatting divides until the figure fits a unit; parsing reads digits, an optional
 * fraction, spaces and a unit, then scales. Neither keeps state, and parsing reports bad or
 * oversized text as an empty optional.
 */
#include "sprite/byte_size.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace pellmire {

namespace {

constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};

}  // namespace

std::string FormatByteSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at PB even when the figure is still 1024 or more, so 2^64 - 1 gives "16384 PB".
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string figure = text;
  if (figure.size() > 2 && figure.compare(figure.size() - 2, 2, ".0") == 0) figure.resize(figure.size() - 2);
  return figure + " " + kUnits[unit];
}

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
  std::size_t i = 0;
  std::uint64_t whole = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const std::uint64_t d = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently: this holds exactly
    // when whole * 10 + d exceeds 64 bits.
    if (whole > (UINT64_MAX - d) / 10) return std::nullopt;
    whole = whole * 10 + d;
    digits = true;
  }
  double fraction = 0;
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10) {
      fraction += scale * (text[i] - '0');
      digits = true;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5G" pass, "." and "GB" do not.
  if (!digits) return std::nullopt;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string unit;
  for (; i < text.size(); ++i) unit += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  int power = 0;
  if (!unit.empty()) {
    const std::string letters = "KMGTP";
    const std::size_t at = letters.find(unit[0]);
    if (unit == "B") {
      power = 0;
    } else if (at == std::string::npos || !(unit.size() == 1 || unit.substr(1) == "B" || unit.substr(1) == "IB")) {
      return std::nullopt;
    } else {
      // The letter's place gives the power: G is at 2, so "1.5GiB" is 1.5 * 1024^3 = 1610612736.
      power = static_cast<int>(at) + 1;
    }
  }
  const long double factor = std::pow(1024.0L, power);
  const long double value = (static_cast<long double>(whole) + fraction) * factor;
  if (value >= 18446744073709551615.0L) return std::nullopt;
  if (power == 0 && fraction != 0) return std::nullopt;  // a fraction of a byte
  // Rounds to the nearest byte: "0.3K" is 307.2 and gives 307.
  return static_cast<std::uint64_t>(value + 0.5L);
}

}  // namespace pellmire
