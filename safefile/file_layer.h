// The few file operations the writers use, behind one overridable class.
//
// Everything the writers write goes through CurrentFileLayer(). The tests install a layer that
// fails chosen calls (ScopedFileLayer), to check that a failed write is reported and leaves no
// damaged or temporary file behind; the writers' fuzz target one that keeps every file in memory.
// Files are named relative to an open folder, so that any path open() accepts works, however
// long.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "safefile/file_identity.h"

namespace pellmire {

// Every operation returns 0 on success or the errno value that describes the failure.
class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Opens a folder for the calls below (a descriptor that fsync accepts).
  virtual int OpenFolder(const std::string& path, int& fd);
  // Opens the folder `name` of the folder open as `folderFd`, never through a symbolic link
  // (ELOOP when `name` is one).
  virtual int OpenFolderAt(int folderFd, const std::string& name, int& fd);
  // Makes the folder `name` in the folder open as `folderFd` (EEXIST when the name is taken).
  virtual int MakeFolderAt(int folderFd, const std::string& name);
  // Creates the new file `name` in the folder, readable and writable by its owner only; fails
  // with EEXIST when the name is taken.
  virtual int CreateNew(int folderFd, const std::string& name, int& fd);
  // Opens an existing file that is not a regular file (a pipe, a device) to write it in place.
  virtual int OpenInPlace(const std::string& path, int& fd);
  // Writes all n bytes, retrying short writes and interruptions.
  virtual int Write(int fd, const std::uint8_t* data, std::size_t n);
  // The file's final owner and mode, set once everything is written.
  virtual int Chown(int fd, uid_t owner, gid_t group);
  virtual int Chmod(int fd, mode_t mode);
  // Puts what was written (to a file, or a folder's entries) on the disk.
  virtual int Sync(int fd);
  // Puts everything written to the file system that holds `fd` on the disk: one call for a whole
  // group of files (syncfs).
  virtual int SyncFileSystem(int fd);
  // Puts the closed file `name` of the folder on the disk through a descriptor of its own: what a
  // group falls back to where its file system cannot be synced whole.
  virtual int SyncNamed(int folderFd, const std::string& name);
  virtual int Close(int fd);
  // Atomically puts `from` in the place of `to` in the same folder, replacing any file there.
  virtual int Rename(int folderFd, const std::string& from, const std::string& to);
  // The same, but only where `to` does not exist: EEXIST when it does, and EINVAL where the file
  // system cannot rename without replacing.
  virtual int RenameNew(int folderFd, const std::string& from, const std::string& to);
  virtual int Remove(int folderFd, const std::string& name);
  // Creates a file with no name in the folder, with `mode` (less the umask), for Link to name once
  // it is complete: a new file that never shows half-written under any name, and that nothing has
  // to remove when the process dies. EOPNOTSUPP where it cannot be had (the writers then name a
  // temporary file): always in this class, which other layers build on; the process's own layer
  // has it where the system does.
  virtual int CreateUnnamed(int folderFd, mode_t mode, int& fd);
  // Names the file CreateUnnamed made, open as `fd`, `name` in the folder; EEXIST when the name is
  // taken, which it never replaces.
  virtual int Link(int fd, int folderFd, const std::string& name);
};

// What the process's own layer does for CreateUnnamed and Link (O_TMPFILE and linkat), for layers
// that pass those calls on to the system.
int CreateUnnamedFile(int folderFd, mode_t mode, int& fd);
int LinkUnnamedFile(int fd, int folderFd, const std::string& name);

// Removes `name` from the folder (through the layer in use) only while it still leads to the file
// `ours`: a file another program has put there since is never removed. Between the look and the
// removal no call can hold the name still; the moment is as short as two system calls.
void RemoveIfStill(int folderFd, const std::string& name, const FileIdentity& ours) noexcept;

// The layer in use: the plain POSIX one unless a ScopedFileLayer is alive.
FileLayer& CurrentFileLayer();

// Installs `layer` for the lifetime of this object (scopes nest; install it before any thread
// writes, and keep it until they are done).
class ScopedFileLayer {
 public:
  explicit ScopedFileLayer(FileLayer& layer);
  ~ScopedFileLayer();
  ScopedFileLayer(const ScopedFileLayer&) = delete;
  ScopedFileLayer& operator=(const ScopedFileLayer&) = delete;

 private:
  FileLayer* previous_;
};

}  // namespace pellmire
