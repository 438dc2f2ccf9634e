/*
 * Works out how many threads to start from the affinity mask, the cgroup quota and the
 * address-space limit, each of which can only lower the count.
 */
#include "cli/cpus.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace pellmire::cli {

namespace {

// cgroup v2: "max 100000" (no limit) or "QUOTA PERIOD" in microseconds.
std::int32_t QuotaCpus() {
  std::ifstream file("/sys/fs/cgroup/cpu.max");
  std::string quota;
  long long period = 0;
  // Zero stands for "no quota" and makes AvailableCpus ignore this source.
  if (!(file >> quota >> period) || quota == "max" || period <= 0) return 0;
  try {
    const long long q = std::stoll(quota);
    if (q <= 0) return 0;
    // Rounds up to whole CPUs: "250000 100000" gives 349999 / 100000 = 3.
    return static_cast<std::int32_t>(std::max(1LL, (q + period - 1) / period));
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::int32_t AvailableCpus() {
  std::int32_t cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  // hardware_concurrency may itself return 0, which the final max turns into 1.
  if (cpus <= 0) cpus = static_cast<std::int32_t>(std::thread::hardware_concurrency());
  const std::int32_t quota = QuotaCpus();
  if (quota > 0) cpus = std::min(cpus, quota);
  return std::max(cpus, 1);
}

std::int32_t DefaultThreads() {
  std::int32_t threads = AvailableCpus();
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Allows 256 MiB of address space per thread: a 1 GiB limit gives at most 4 threads, and a
    // limit under 256 MiB still gives 1.
    constexpr rlim_t kPerThread = rlim_t{256} << 20;
    threads = std::min<std::int32_t>(threads, static_cast<std::int32_t>(std::max<rlim_t>(1, limit.rlim_cur / kPerThread)));
  }
  return threads;
}

}  // namespace pellmire::cli
