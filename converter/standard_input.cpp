#include "converter/standard_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pellmire::converter {

namespace {

// 65535 frames of packed data under 32 KiB each, their records and the palette: a sprite file
// is below 2.2 GB, so more than this is not one (and would only fill the memory).
constexpr std::uint64_t kMostSpriteBytes = 2300ull * 1024 * 1024;

}  // namespace

std::optional<StandardInput> CopyStandardInput(std::string& why) {
  StandardInput in;
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISREG(st.st_mode)) in.identity = FileIdentity{st.st_dev, st.st_ino};
  const int fd = ::memfd_create("standard-input.spr", MFD_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  char buffer[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    total += static_cast<std::uint64_t>(got);
    if (total > kMostSpriteBytes) {
      why = "more bytes than a sprite file can hold";
      ::close(fd);
      return std::nullopt;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        why = std::strerror(put < 0 ? errno : ENOSPC);
        ::close(fd);
        return std::nullopt;
      }
      done += put;
    }
  }
  // Open as long as the process runs: the reader opens the copy again by this path.
  in.path = "/proc/self/fd/" + std::to_string(fd);
  return in;
}

}  // namespace pellmire::converter
