// A manual page in roff, from a template whose prose is written by hand and whose synopsis and
// options come from the tables the program's parser and --help read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/gnu_arguments.h"

namespace pellmire::cli {

// Text for a roff line: backslashes and dashes escaped (a dash in an option is a minus sign, so
// it can be copied), line breaks made spaces (roff fills the lines itself), and a leading '.' or
// '\'' kept from being read as a request.
std::string RoffText(std::string_view text);
std::string Bold(std::string_view text);    // \fB...\fR
std::string Italic(std::string_view text);  // \fI...\fR

// The SYNOPSIS lines: the program bold, then each word of a line: options bold, what stands for a
// value italic, brackets and "..." roman.
std::string SynopsisSection(std::string_view program, std::span<const std::string_view> lines);

// One .TP paragraph per option: its names bold, its value italic, its help; `after(row)`, when
// given, adds roff text at the end of an option's paragraph.
std::string OptionsSection(std::span<const OptionRow> rows,
                           const std::function<std::string(std::size_t row)>& after = {});

// The template with each line that is exactly a placeholder ("@OPTIONS@") replaced by its text,
// and @VERSION@ anywhere by `version`. Empty, with `error` naming it, when a placeholder's line is
// missing.
using ManSections = std::vector<std::pair<std::string_view, std::string>>;
std::optional<std::string> RenderManTemplate(std::string_view templateText, std::string_view version,
                                             const ManSections& sections, std::string& error);

}  // namespace pellmire::cli
