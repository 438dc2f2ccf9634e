// How the converter asks the C library for memory.
#pragma once

#include <cstdint>

namespace pellmire::converter {

// Every worker thread gets a heap of its own from the C library, which it grows a little at a
// time: each growth changes the address space, which stops every other thread's first touch of
// fresh memory until it is done. Asking for large steps makes those changes rare. Only address
// space is taken: memory is used only as pages are touched. Under a limit on the address space
// or the data segment (ulimit -v, ulimit -d) the step is a small part of the limit, so a step
// never takes room the run needs.
void PrepareMemory();

// The step for a limit of `limit` bytes (0: none).
std::int64_t HeapGrowthStep(std::uint64_t limit);

}  // namespace pellmire::converter
