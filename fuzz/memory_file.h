// An anonymous in-memory file with a path, so that a fuzz input reaches OpenSpr exactly as a file
// on disk would (stat, fopen, positioned reads) without touching the disk on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellmire::fuzz {

class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the whole content.
  void Assign(const std::uint8_t* data, std::size_t size);
  // A path that opens this file: /proc/self/fd/N.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace pellmire::fuzz
