// The converter's command line, read GNU style from the table of options: --name=value or
// --name value, -j8 or -j 8, short flags together (-q0), options anywhere among the operands,
// -- ends the options, and - is an operand (standard input or output).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "converter/command.h"

namespace pellmire::converter {

// Arguments that are not a command: the problem in one line, and the hint printed below it.
struct UsageError {
  std::string problem;
  std::string hint;
};

// The arguments after the program name; empty, with `error` filled in, when they are not a command.
std::optional<ConverterCommand> ParseCommand(const std::vector<std::string>& args, UsageError& error);

// Prints "pellmire-export: PROBLEM" and the hint on `err`; returns the exit code 2.
int ReportUsageError(const UsageError& error, std::ostream& err);

// The hint below a usage error.
inline constexpr const char* kTryHelp = "Try 'pellmire-export --help'.";

}  // namespace pellmire::converter
