/*
 * Keeps bytes in a memfd; its path works only while the object lives, since the destructor closes
 * the descriptor.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"

namespace pellmire::fuzz {

MemoryFile::MemoryFile() : fd_(memfd_create("pellmire-fuzz", MFD_CLOEXEC)) {
  PELLMIRE_REQUIRE(fd_ >= 0);
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { close(fd_); }

void MemoryFile::Assign(const std::uint8_t* data, std::size_t size) {
  // Drops the tail of a longer earlier input.
  PELLMIRE_REQUIRE(ftruncate(fd_, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    // May take fewer bytes than asked, hence the loop.
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    PELLMIRE_REQUIRE(n > 0);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace pellmire::fuzz
