// Decimal text of a number with its sign place: "-" for negatives, one blank otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace pellmire {

// 3 gives " 3", -3 gives "-3", 0 gives " 0".
std::string SignSpaceText(std::int64_t n);
// A whole real number is written without a decimal point (3.0 gives " 3"); others in their
// shortest exact form (2.5 gives " 2.5").
std::string SignSpaceText(double n);

}  // namespace pellmire
