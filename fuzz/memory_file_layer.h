// A file layer that keeps every file in memory: the writers run their whole path (temporary file,
// writes, close, rename) without a disk, and the fuzz target reads back what landed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "export/file_layer.h"
#include "sprite/spr_records.h"

namespace pellmire::fuzz {

class MemoryFileLayer final : public FileLayer {
 public:
  int CreateNew(const std::string& path, int& fd) override;
  int Write(int fd, const std::uint8_t* data, std::size_t n) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;

  // Files by path, temporary ones included until they are renamed or removed.
  const std::map<std::string, Bytes>& Files() const { return files_; }
  std::size_t OpenCount() const { return open_.size(); }
  void Clear() {
    files_.clear();
    open_.clear();
  }

 private:
  std::map<std::string, Bytes> files_;
  std::map<int, std::string> open_;
  int nextFd_ = 1000;
};

}  // namespace pellmire::fuzz
