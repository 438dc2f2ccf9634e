/*
 * Lays out --help in two columns, names on the left and help on the right. OptionLines pads the
 * names and indents the help by the same column, which keeps them lined up.
 */
#include "cli/usage_text.h"

#include <algorithm>

namespace pellmire::cli {

std::string Padded(std::string text, std::size_t width) {
  // Names of 22 characters in a width of 20 become 23 long: the column gives way, not the space.
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

std::string Indented(std::string_view help, std::size_t column) {
  std::string text;
  for (const char c : help) {
    text += c;
    if (c == '\n') text.append(column, ' ');
  }
  return text;
}

std::string SynopsisLines(std::string_view program, std::span<const std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += (text.empty() ? "usage: " : "       ") + std::string(program) + " " + std::string(line) + "\n";
  }
  return text;
}

std::string OptionLines(std::span<const OptionRow> rows, std::size_t helpColumn,
                        const std::function<std::string(std::size_t row)>& after) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The two leading spaces count towards helpColumn, which must be at least 2 because the
    // subtraction is unsigned.
    text += "  " + Padded(OptionNames(rows[i]), helpColumn - 2) + Indented(rows[i].help, helpColumn) + "\n";
    if (after) text += after(i);
  }
  return text;
}

}  // namespace pellmire::cli
