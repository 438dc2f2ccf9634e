/*
 * Holds each file's bytes in a map under its full path, while a descriptor leads only to a path.
 * Names are joined to the path of a folder opened beforehand.
 */
#include "fuzz/memory_file_layer.h"

#include <cerrno>

namespace pellmire::fuzz {

std::string MemoryFileLayer::PathIn(int folderFd, const std::string& name) const {
  // An unknown descriptor is not refused: name "a" becomes "?/a".
  const auto it = folders_.find(folderFd);
  return (it == folders_.end() ? std::string("?") : it->second) + "/" + name;
}

int MemoryFileLayer::OpenFolder(const std::string& path, int& fd) {
  fd = nextFd_++;
  folders_[fd] = path;
  return 0;
}

int MemoryFileLayer::CreateNew(int folderFd, const std::string& name, int& fd) {
  const std::string path = PathIn(folderFd, name);
  if (files_.count(path) != 0) return EEXIST;
  // Indexing inserts an empty entry, so the file exists before any write.
  files_[path];
  fd = nextFd_++;
  open_[fd] = path;
  return 0;
}

int MemoryFileLayer::OpenInPlace(const std::string& path, int& fd) {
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

// Both maps take descriptors from nextFd_, so the sum is 1 or 0.
int MemoryFileLayer::Close(int fd) { return open_.erase(fd) + folders_.erase(fd) == 1 ? 0 : EBADF; }

int MemoryFileLayer::Rename(int folderFd, const std::string& from, const std::string& to) {
  const auto it = files_.find(PathIn(folderFd, from));
  if (it == files_.end()) return ENOENT;
  // Moved out first, since the erase destroys the entry; an existing target is replaced.
  Bytes content = std::move(it->second);
  files_.erase(it);
  files_[PathIn(folderFd, to)] = std::move(content);
  return 0;
}

int MemoryFileLayer::RenameNew(int folderFd, const std::string& from, const std::string& to) {
  // A taken target gives EEXIST even if the source is missing.
  if (files_.count(PathIn(folderFd, to)) != 0) return EEXIST;
  return Rename(folderFd, from, to);
}

int MemoryFileLayer::Remove(int folderFd, const std::string& name) {
  return files_.erase(PathIn(folderFd, name)) == 1 ? 0 : ENOENT;
}

}  // namespace pellmire::fuzz
