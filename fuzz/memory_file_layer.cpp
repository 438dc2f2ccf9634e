#include "fuzz/memory_file_layer.h"

#include <cerrno>

namespace pellmire::fuzz {

int MemoryFileLayer::CreateNew(const std::string& path, int& fd) {
  if (files_.count(path) != 0) return EEXIST;
  files_[path];
  fd = nextFd_++;
  open_[fd] = path;
  return 0;
}

int MemoryFileLayer::Write(int fd, const std::uint8_t* data, std::size_t n) {
  const auto it = open_.find(fd);
  if (it == open_.end()) return EBADF;
  Bytes& file = files_[it->second];
  file.insert(file.end(), data, data + n);
  return 0;
}

int MemoryFileLayer::Close(int fd) { return open_.erase(fd) == 1 ? 0 : EBADF; }

int MemoryFileLayer::Rename(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) return ENOENT;
  Bytes content = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(content);
  return 0;
}

int MemoryFileLayer::Remove(const std::string& path) { return files_.erase(path) == 1 ? 0 : ENOENT; }

}  // namespace pellmire::fuzz
