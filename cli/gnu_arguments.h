// A command line read GNU style over a table of options: --name=value or --name value, -j8 or
// -j 8, short flags together (-q0), options anywhere among the operands, -- ends the options,
// and - is an operand (standard input or output).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellmire::cli {

// One row of a program's table of options, as the reader, the usage text and the man page see it.
struct OptionRow {
  std::string_view name;   // "--form"; "-q" for an option with a short name only
  char shortName = 0;      // 'j' for -j; 0 for none
  std::string_view value;  // the value's name ("FORM"); empty: the option takes no value
  std::string_view help;   // what it does: lines of the usage text, joined by '\n'

  bool TakesValue() const { return !value.empty(); }
  bool HasLongName() const { return name.starts_with("--"); }
};

// A problem with the arguments, in one line; none when they are fine.
using Problem = std::optional<std::string>;

// Where the reader hands what it reads, in the order of the arguments.
struct ArgumentSink {
  // An option: its row in the table, as written ("-j" or "--jobs"), and its value ("" for an
  // option that takes none). A problem stops the reading.
  std::function<Problem(std::size_t row, const std::string& spelled, const std::string& value)> option;
  std::function<void(const std::string& operand)> operand;
};

// Reads `args` (the arguments after the program's name) over `rows`; the first problem, from the
// sink or the reader ("unknown option --x", "--form needs a value"), ends it.
Problem ReadArguments(const std::vector<std::string>& args, std::span<const OptionRow> rows, const ArgumentSink& sink);

// The names of an option and its value as a usage lists them: "-j, --jobs N", "--form FORM".
std::string OptionNames(const OptionRow& row);

}  // namespace pellmire::cli
