// pellmire-pack's command line, read GNU style (cli/gnu_arguments.h) from its table of options.
// --frames applies to the INPUT just before it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pack/pack_command.h"

namespace pellmire::pack {

// The arguments after the program name; empty, with `problem` set, when they are not a command.
std::optional<PackCommand> ParsePackCommand(const std::vector<std::string>& args, std::string& problem);

// The hint below a usage error.
inline constexpr const char* kPackTryHelp = "Try 'pellmire-pack --help'.";

// Prints "pellmire-pack: PROBLEM" and the hint on `err`; returns the exit code 2.
int ReportPackUsageError(const std::string& problem, std::ostream& err);

}  // namespace pellmire::pack
