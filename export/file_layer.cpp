/*
 * Performs the file operations with POSIX calls, turning each outcome into 0 or an errno value,
 * and keeps one global pointer to the layer in use. ScopedFileLayer saves and restores that
 * pointer, so scopes must end in reverse order of creation.
 */
#include "export/file_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pellmire {

namespace {

FileLayer& PosixLayer() {
  static FileLayer layer;
  return layer;
}

FileLayer* g_current = nullptr;

}  // namespace

int FileLayer::CreateNew(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd < 0 ? errno : 0;
}

int FileLayer::Write(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After 4 of 10 bytes are written, the next pass writes the remaining 6.
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return 0;
}

int FileLayer::Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int FileLayer::Rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileLayer::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

FileLayer& CurrentFileLayer() { return g_current != nullptr ? *g_current : PosixLayer(); }

// Only the address is kept, so the layer must outlive this object.
ScopedFileLayer::ScopedFileLayer(FileLayer& layer) : previous_(g_current) { g_current = &layer; }

ScopedFileLayer::~ScopedFileLayer() { g_current = previous_; }

}  // namespace pellmire
