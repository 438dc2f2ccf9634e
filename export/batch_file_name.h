// Names of the files a batch export writes: the chosen path less its last four characters, "-",
// the frame number with at least two digits, and the extension: out/walk.gif, 3 -> out/walk-03.gif.
#pragma once

#include <cstdint>
#include <string>

namespace pellmire {

// The cut counts characters, not bytes, and never reaches into the folder part: a file name of
// fewer than four characters is cut only down to its folder (out/ab -> out/-01.bmp).
std::string BatchFileName(const std::string& path, std::int32_t number, const std::string& extension);

}  // namespace pellmire
