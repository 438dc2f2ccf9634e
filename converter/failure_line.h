// The converter's line for a file that failed: "pellmire-export: PATH: why", the path made safe
// for a terminal (cli/terminal_safe.h) so that no name can forge a line or send an escape.
#pragma once

#include <string>

#include "cli/terminal_safe.h"

namespace pellmire::converter {

inline std::string FailureLine(const std::string& path, const std::string& why) {
  return "pellmire-export: " + cli::TerminalSafe(path) + ": " + why;
}

}  // namespace pellmire::converter
