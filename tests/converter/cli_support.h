// Running pellmire-export as a shell would, for the converter's command-line tests.
#pragma once

#include <string>
#include <vector>

namespace pellmire::converter::testing_cli {

struct Run {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program with these arguments (no shell involved); `input` goes to its standard input.
// With `asUser` (root only), it runs as that user and group, as if that user had started it
// (exit code 127 when that user cannot run it from here).
Run RunConverter(const std::vector<std::string>& args, const std::string& input = "", int asUser = -1);

// The same with standard error (and output) on a pseudo-terminal: what a terminal shows.
Run RunConverterOnTerminal(const std::vector<std::string>& args);

// Every regular file under `dir`, as sorted paths relative to it.
std::vector<std::string> FilesUnder(const std::string& dir);

}  // namespace pellmire::converter::testing_cli
