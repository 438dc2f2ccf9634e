#include "converter/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace pellmire::converter {

namespace {

// Kept free for what is opened once per run (the output folder, a list of inputs, the search).
constexpr std::uint64_t kReserve = 10;
// A converting thread's descriptors at most: its input and a reader's duplicate, the file it
// writes, a folder it makes and the one above it.
constexpr std::uint64_t kPerThread = 5;
// A group's folders stay open while up to four more groups fill (durable_batch.h), so its limit
// is a fifth of the folders' half of the descriptors.
constexpr std::uint64_t kFolderGroups = 5;
constexpr std::size_t kMaxFolders = 64;  // the batch's own bound
constexpr std::int32_t kNoLimit = 4096;  // as many threads as -j allows

std::uint64_t OpenDescriptors() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return 3;  // standard input, output and error
  std::uint64_t n = 0;
  while (const dirent* e = ::readdir(fds)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(fds);
  return n > 0 ? n - 1 : 0;  // less the one reading the folder
}

}  // namespace

DescriptorShare ShareDescriptors(std::uint64_t limit, std::uint64_t open) {
  if (limit == 0) return {kNoLimit, kMaxFolders};
  const std::uint64_t free = limit > open + kReserve ? limit - open - kReserve : 0;
  // Half for the threads, half for the folders.
  const auto threads = std::clamp<std::uint64_t>(free / 2 / kPerThread, 1, kNoLimit);
  const auto folders = std::clamp<std::uint64_t>(free / 2 / kFolderGroups, 1, kMaxFolders);
  return {static_cast<std::int32_t>(threads), static_cast<std::size_t>(folders)};
}

DescriptorShare ShareOfThisProcess() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ShareDescriptors(0, 0);
  return ShareDescriptors(limit.rlim_cur, OpenDescriptors());
}

}  // namespace pellmire::converter
