// How many files the converter may hold open at once, from the descriptor limit (ulimit -n).
//
// Each thread converting holds a few descriptors at a time (its input, a reader's duplicate of
// it, the file it writes, a folder being made), and a many-input run keeps its output folders
// open until their group of files is named. Under a low limit the run uses fewer threads and
// fewer open folders, so it converts everything, more slowly, instead of failing its inputs with
// "Too many open files".
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellmire::converter {

struct DescriptorShare {
  std::int32_t threads = 1;  // at most this many threads
  std::size_t folders = 1;   // output folders a group of files may span
};

// The share for a soft limit of `limit` descriptors with `open` already open; `limit` 0: none.
DescriptorShare ShareDescriptors(std::uint64_t limit, std::uint64_t open);

// The same for this process now (RLIMIT_NOFILE, and the descriptors in /proc/self/fd).
DescriptorShare ShareOfThisProcess();

}  // namespace pellmire::converter
