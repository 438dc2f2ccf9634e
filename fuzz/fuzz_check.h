// Checks for the fuzz targets: a broken promise aborts with a message, so that libFuzzer keeps the
// input as a crash and the message says which promise it broke.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace pellmire::fuzz {

[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}

}  // namespace pellmire::fuzz

#define PELLMIRE_REQUIRE(cond) \
  do {                         \
    if (!(cond)) ::pellmire::fuzz::Broken(#cond, __FILE__, __LINE__); \
  } while (false)
