// Programs run as a shell runs them, for pellmire-pack's process tests: no shell involved, the
// output and errors kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellmire::pack::testing_process {

struct Run {
  int code = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs `program` with `args`; `fileSizeLimit`, when set, is its ulimit -f in bytes.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, std::uint64_t fileSizeLimit = 0);

}  // namespace pellmire::pack::testing_process
