// How many threads -j uses when not told: the CPUs this process may run on.
#pragma once

#include <cstdint>

namespace pellmire::app {

// The CPUs of the process's affinity mask, fewer when a cgroup CPU quota (cpu.max) allows less
// time than that: a container limited to 2.5 CPUs gets 3. At least 1.
std::int32_t AvailableCpus();

}  // namespace pellmire::app
