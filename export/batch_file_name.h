// Names of the files a batch export writes: the chosen path less its last four characters, "-",
// the frame number with at least two digits, and the extension: out/walk.gif, 3 -> out/walk-03.gif.
#pragma once

#include <cstdint>
#include <string>

#include "export/export_forms.h"

namespace pellmire {

// The cut counts characters, not bytes, and never reaches into the folder part: a file name of
// fewer than four characters is cut only down to its folder (out/ab -> out/-01.bmp). `digits`
// pads the number further (NumberDigits).
std::string BatchFileName(const std::string& path, std::int32_t number, const std::string& extension,
                          std::int32_t digits = 2);

// The digits of a numbered form's file numbers for `count` frames: two for the dialog's forms,
// whose names are fixed; the PNG form's as many as the count has (at least two), so that its
// names sort in frame order (-0001.png ... -2000.png).
std::int32_t NumberDigits(ExportForm form, std::int32_t count);

}  // namespace pellmire
