#include "converter/out_of_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <exception>
#include <new>

#include "safefile/temp_files.h"

namespace pellmire::converter {

namespace {

[[noreturn]] void OnTerminate() {
  bool outOfMemory = false;
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (...) {
    }
  }
  if (outOfMemory) EndForLackOfMemory();
  RemoveRegisteredTempFiles();
  std::abort();
}

}  // namespace

void EndForLackOfMemory() noexcept {
  // The file names already printed belong to files that have their names.
  std::cout.flush();
  std::fflush(stdout);
  const char* line = kOutOfMemoryLine;
  for (std::size_t left = std::strlen(line); left > 0;) {
    const ssize_t put = ::write(STDERR_FILENO, line, left);
    if (put <= 0) break;
    line += put;
    left -= static_cast<std::size_t>(put);
  }
  // The other threads run on for the moment the temporary files take to remove: what they would
  // print (renames failing as their files go) is not what happened, so it goes nowhere.
  if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  EndProcess(1);
}

void EndForLackOfMemoryOnTerminate() { std::set_terminate(OnTerminate); }

}  // namespace pellmire::converter
