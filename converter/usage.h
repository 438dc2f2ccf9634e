// What --help prints, made from the table of options and the table of forms.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "converter/command.h"

namespace pellmire::converter {

// The command lines of each mode, after the program's name; the usage text and the man page's
// synopsis list them in this order.
struct SynopsisLine {
  ConverterMode mode;
  std::string_view line;
};
std::span<const SynopsisLine> Synopsis();

// What --help prints.
std::string UsageText();

// "usage: pellmire-export --thumbnail SIZE INPUT.spr OUTPUT.png", the hint below a thumbnail
// line's usage error.
std::string ThumbnailUsage();

}  // namespace pellmire::converter
