// The converter's last answer to running out of memory: when even the failure of an input cannot
// be reported, the run ends with one line and exit code 1, its temporary files removed, rather
// than by std::terminate's abort.
#pragma once

namespace pellmire::converter {

// The line the run ends with.
inline constexpr const char* kOutOfMemoryLine = "pellmire-export: Not enough memory to go on\n";

// Writes kOutOfMemoryLine to standard error, removes every temporary file and exits with code 1
// (pellmire::EndProcess), allocating nothing. Callable from any thread.
[[noreturn]] void EndForLackOfMemory() noexcept;

// Makes std::terminate do the same for a std::bad_alloc that nothing caught (in any thread);
// any other exception still aborts, once the temporary files are removed.
void EndForLackOfMemoryOnTerminate();

}  // namespace pellmire::converter
