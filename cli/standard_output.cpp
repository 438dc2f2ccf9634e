/*
 * Makes lost output count in the exit code without replacing a failure code the run already has.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace pellmire::cli {

int WithStandardOutputWritten(int code, std::string_view program) {
  // Cleared so that a value left by an earlier call is not reported as the reason.
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.bad()) return code;
  const int e = errno;
  std::cerr << program << ": standard output: " << (e != 0 ? std::strerror(e) : "write error") << '\n';
  return code == 0 ? 1 : code;
}

}  // namespace pellmire::cli
