// Names in natural order, as people number files: "f2" before "f10".
#pragma once

#include <string_view>

namespace pellmire::pack {

// Runs of digits compare by their value, the rest byte by byte; names equal so ("f02", "f2")
// then compare byte by byte, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace pellmire::pack
