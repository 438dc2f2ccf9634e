// A file layer that keeps every file in memory: the writers run their whole path (temporary file,
// writes, close, rename) without a disk, and the fuzz target reads back what landed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "safefile/file_layer.h"
#include "sprite/spr_records.h"

namespace pellmire::fuzz {

class MemoryFileLayer final : public FileLayer {
 public:
  int OpenFolder(const std::string& path, int& fd) override;
  int CreateNew(int folderFd, const std::string& name, int& fd) override;
  int OpenInPlace(const std::string& path, int& fd) override;
  int Write(int fd, const std::uint8_t* data, std::size_t n) override;
  int Chown(int, uid_t, gid_t) override { return 0; }
  int Chmod(int, mode_t) override { return 0; }
  int Sync(int) override { return 0; }
  int Close(int fd) override;
  int Rename(int folderFd, const std::string& from, const std::string& to) override;
  int RenameNew(int folderFd, const std::string& from, const std::string& to) override;
  int Remove(int folderFd, const std::string& name) override;

  // Files by path, temporary ones included until they are renamed or removed.
  const std::map<std::string, Bytes>& Files() const { return files_; }
  std::size_t OpenCount() const { return open_.size() + folders_.size(); }
  void Clear() {
    files_.clear();
    open_.clear();
    folders_.clear();
  }

 private:
  std::map<std::string, Bytes> files_;
  std::map<int, std::string> open_;
  std::map<int, std::string> folders_;  // open folders, by descriptor
  std::string PathIn(int folderFd, const std::string& name) const;
  int nextFd_ = 1000;
};

}  // namespace pellmire::fuzz
