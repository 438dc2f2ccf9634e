// A program's --help drawn from its table of options.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cli/gnu_arguments.h"

namespace pellmire::cli {

// `text` followed by spaces up to `width` characters, and at least one.
std::string Padded(std::string text, std::size_t width);

// The help's lines after the first start at `column`.
std::string Indented(std::string_view help, std::size_t column);

// "usage: PROGRAM LINE", then "       PROGRAM LINE" for each further line of the synopsis.
std::string SynopsisLines(std::string_view program, std::span<const std::string_view> lines);

// One line per option, "  -j, --jobs N       help", the help starting at `helpColumn`;
// `after(row)`, when given, adds lines below an option's (a list of its values, say).
std::string OptionLines(std::span<const OptionRow> rows, std::size_t helpColumn,
                        const std::function<std::string(std::size_t row)>& after = {});

}  // namespace pellmire::cli
