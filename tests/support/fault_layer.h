// The one file layer of the tests: the real files, every call noted, and chosen calls failed.
//
// A test installs it with ScopedFileLayer, says which calls fail (Fail), runs a writer and then
// reads what was called (Calls, Created, OpenCount). A fault picks calls by operation and
// optionally by the file they concern: the n-th file created, or a name. A failing Write may
// first write part of its bytes, as a disk that fills up in the middle of a write does, or throw
// std::bad_alloc, as a machine short of memory does.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "safefile/file_layer.h"

namespace pellmire::testing_support {

enum class FileOp { OpenFolder, CreateNew, OpenInPlace, Write, Chown, Chmod, Sync, SyncFileSystem, SyncNamed, Close, Rename, Remove, CreateUnnamed, Link };

struct FileFault {
  FileOp op;
  int error = 0;  // the errno value the call returns
  // Which calls of `op` fail: every one, or only those on the file created `file`-th (1 for the
  // first), or only those on `name` (the name created, renamed to, synced or removed).
  int file = 0;
  std::string name{};
  // A Write first writes this many bytes of the file for real, then fails: a disk that fills up.
  std::size_t writtenFirst = 0;
  // The call throws std::bad_alloc instead of returning `error`.
  bool outOfMemory = false;
};

class FaultLayer final : public FileLayer {
 public:
  // Adds a fault; every call that matches one fails (the first added wins).
  FaultLayer& Fail(FileFault fault);

  // Every call in order, as "<operation> <subject>". The subject of a created file is its name,
  // of a file written in place its path; any other descriptor is a folder's ("fsync folder").
  // Operations: "open folder", "create", "open", "write", "chown", "chmod", "fsync" (of a
  // descriptor, or of a name through SyncNamed), "syncfs", "close", "rename" (its from name),
  // "remove".
  std::vector<std::string> Calls() const;
  // The calls of these operations only.
  std::vector<std::string> Calls(std::initializer_list<FileOp> ops) const;
  // The names of the files created, in order.
  std::vector<std::string> Created() const;
  // Descriptors this layer opened (folders, created files, files in place) and no one closed.
  std::size_t OpenCount() const;

  // Runs before every Write, with its descriptor: what a test would see of the file meanwhile.
  std::function<void(int fd)> beforeWrite;
  // Files with no name (CreateUnnamed, "create unnamed"; Link, "link <name>") as the system makes
  // them; off, as in the layers other tests build on, the writers name temporary files instead.
  bool unnamedFiles = false;

  int OpenFolder(const std::string& path, int& fd) override;
  int CreateNew(int folderFd, const std::string& name, int& fd) override;
  int OpenInPlace(const std::string& path, int& fd) override;
  int Write(int fd, const std::uint8_t* data, std::size_t n) override;
  int Chown(int fd, uid_t owner, gid_t group) override;
  int Chmod(int fd, mode_t mode) override;
  int Sync(int fd) override;
  int SyncFileSystem(int fd) override;
  int SyncNamed(int folderFd, const std::string& name) override;
  int Close(int fd) override;
  int Rename(int folderFd, const std::string& from, const std::string& to) override;
  // Noted and failed as a Rename: "rename" its from name.
  int RenameNew(int folderFd, const std::string& from, const std::string& to) override;
  int Remove(int folderFd, const std::string& name) override;
  int CreateUnnamed(int folderFd, mode_t mode, int& fd) override;
  int Link(int fd, int folderFd, const std::string& name) override;

 private:
  struct Open {
    std::string subject;
    int created = 0;  // 1 for the first file created, 0 for a folder or a file in place
    std::size_t written = 0;
  };
  // Notes the call and gives the fault it meets, or nullptr. `name` is the named file's, "" for
  // a call on a descriptor.
  const FileFault* Note(FileOp op, int fd, const std::string& name);
  static int Failed(const FileFault& fault);
  // The fault a rename meets (0: none), noted.
  int RenameFault(int folderFd, const std::string& from, const std::string& to);

  FileLayer real_;  // the plain POSIX layer, never this one again (SyncNamed would call Sync)
  mutable std::mutex mutex_;  // the batch settles its groups on whichever thread fills them
  std::vector<FileFault> faults_;
  std::vector<std::string> calls_;
  std::vector<FileOp> ops_;
  std::vector<std::string> created_;
  std::map<int, Open> open_;
};

}  // namespace pellmire::testing_support
