// Runs the mode a command line asked for.
#pragma once

#include <iosfwd>

#include "converter/command.h"

namespace pellmire::converter {

// Runs the command, printing on `out` what its mode prints there (the help, the files written,
// --info) and its failures on `err`; returns the exit code.
int RunCommand(const ConverterCommand& cmd, std::ostream& out, std::ostream& err);

// Whether the mode encodes, and so wants the worker threads started early.
bool UsesWorkers(ConverterMode mode);

}  // namespace pellmire::converter
