#include "converter/memory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

namespace pellmire::converter {

namespace {

// Measured on one sprite of 400 frames with 15 threads: a quarter less time end to end.
constexpr std::int64_t kGrowthStep = 32 << 20;
// Under a limit, the step is at most this part of it.
constexpr std::uint64_t kPartOfLimit = 32;

// The lower of the address-space and data-segment limits, 0 when there is none.
std::uint64_t MemoryLimit() {
  std::uint64_t lowest = 0;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    lowest = lowest == 0 ? limit.rlim_cur : std::min<std::uint64_t>(lowest, limit.rlim_cur);
  }
  return lowest;
}

}  // namespace

std::int64_t HeapGrowthStep(std::uint64_t limit) {
  if (limit == 0) return kGrowthStep;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(kGrowthStep, limit / kPartOfLimit));
}

void PrepareMemory() { mallopt(M_TOP_PAD, static_cast<int>(HeapGrowthStep(MemoryLimit()))); }

}  // namespace pellmire::converter
