// How many threads -j uses when not told: the CPUs this process may run on.
#pragma once

#include <cstdint>

namespace pellmire::cli {

// The CPUs of the process's affinity mask, fewer when a cgroup CPU quota (cpu.max) allows less
// time than that: a container limited to 2.5 CPUs gets 3. At least 1.
std::int32_t AvailableCpus();

// The threads -j defaults to: the CPUs available, and under an address-space limit (ulimit -v)
// no more than one per 256 MB of it, since each thread reserves address space of its own
// (its stack, its malloc arena) on top of the frames it holds.
std::int32_t DefaultThreads();

}  // namespace pellmire::cli
