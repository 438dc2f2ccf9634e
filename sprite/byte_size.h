// Sizes in bytes as people write them: "1G", "512 MiB", "25.3 GB" (units of 1024).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellmire {

// "N bytes" under a kilobyte, otherwise the largest unit that keeps the figure at 1 or more, with
// one decimal unless it is .0: 1073741824 gives "1 GB", 27165637632 "25.3 GB".
std::string FormatByteSize(std::uint64_t bytes);

// A plain number of bytes, or a number (decimals allowed) followed by K, M, G or T, with or
// without "B" / "iB", in any case: "1073741824", "1G", "1.5GiB", "512mb". All units are powers of
// 1024. Nothing when the text is not such a size or overflows 64 bits.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

}  // namespace pellmire
