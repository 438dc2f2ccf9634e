/*
 * Turns POSIX file calls into methods that hand back errno as their result, so callers need not
 * read it themselves. CurrentFileLayer picks the object that answers: the one g_current points to,
 * or else a single static SystemLayer. That class adds unnamed files to the base's behaviour,
 * while a layer built directly on FileLayer refuses them unless it overrides both calls. g_current
 * has no lock, so a layer must be installed before other threads start using it.
 */
#include "safefile/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pellmire {

namespace {

class SystemLayer final : public FileLayer {
 public:
  int CreateUnnamed(int folderFd, mode_t mode, int& fd) override { return CreateUnnamedFile(folderFd, mode, fd); }
  int Link(int fd, int folderFd, const std::string& name) override { return LinkUnnamedFile(fd, folderFd, name); }
};

FileLayer& PosixLayer() {
  static SystemLayer layer;
  return layer;
}

FileLayer* g_current = nullptr;

}  // namespace

int FileLayer::OpenFolder(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int FileLayer::OpenFolderAt(int folderFd, const std::string& name, int& fd) {
  fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return 0;
  const int e = errno;
  // Linux answers ENOTDIR for a link with O_DIRECTORY: a link it is, and never followed.
  struct stat st {};
  // The first errno is kept in e because fstatat may overwrite it. With O_DIRECTORY a plain file
  // also gives ENOTDIR, so only a name that is itself a link becomes ELOOP; a plain file keeps
  // ENOTDIR.
  if ((e == ENOTDIR || e == ELOOP) && ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return ELOOP;
  }
  return e;
}

int FileLayer::MakeFolderAt(int folderFd, const std::string& name) {
  return ::mkdirat(folderFd, name.c_str(), 0777) == 0 ? 0 : errno;
}

int FileLayer::CreateNew(int folderFd, const std::string& name, int& fd) {
  fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd < 0 ? errno : 0;
}

int FileLayer::OpenInPlace(const std::string& path, int& fd) {
  // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
  fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int FileLayer::Write(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After a short write the rest goes out in the next turn: with n = 10 and 4 bytes taken, data
    // moves on 4 and n becomes 6.
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return 0;
}

int FileLayer::Chown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group) == 0 ? 0 : errno; }

int FileLayer::Chmod(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

int FileLayer::Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int FileLayer::SyncFileSystem(int fd) {
  while (::syncfs(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int FileLayer::SyncNamed(int folderFd, const std::string& name) {
  // Read-only is enough for fsync, and the file is never written through this descriptor.
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = Sync(fd);
  ::close(fd);
  return e;
}

// Not retried on EINTR, unlike Sync: Linux has already released the number, and a second close
// could hit a descriptor another thread just opened.
int FileLayer::Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int FileLayer::Rename(int folderFd, const std::string& from, const std::string& to) {
  return ::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno;
}

int FileLayer::RenameNew(int folderFd, const std::string& from, const std::string& to) {
  return ::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int FileLayer::Remove(int folderFd, const std::string& name) {
  return ::unlinkat(folderFd, name.c_str(), 0) == 0 ? 0 : errno;
}

int FileLayer::CreateUnnamed(int, mode_t, int& fd) {
  fd = -1;
  return EOPNOTSUPP;
}

int FileLayer::Link(int, int, const std::string&) { return EOPNOTSUPP; }

int CreateUnnamedFile(int folderFd, mode_t mode, int& fd) {
  // Named through /proc/self/fd (linkat's AT_EMPTY_PATH needs a privilege): without it, none.
  static const bool named = ::access("/proc/self/fd", X_OK) == 0;
  fd = -1;
  if (!named) return EOPNOTSUPP;
  // Without O_EXCL, which together with O_TMPFILE would forbid linking the file later.
  fd = ::openat(folderFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
  return fd < 0 ? errno : 0;
}

int LinkUnnamedFile(int fd, int folderFd, const std::string& name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to reach the open
  // file behind it.
  return ::linkat(AT_FDCWD, path, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

FileLayer& CurrentFileLayer() { return g_current != nullptr ? *g_current : PosixLayer(); }

ScopedFileLayer::ScopedFileLayer(FileLayer& layer) : previous_(g_current) { g_current = &layer; }

// Scopes must end in the reverse order of their start, or g_current could be left pointing at a
// layer already destroyed.
ScopedFileLayer::~ScopedFileLayer() { g_current = previous_; }

void RemoveIfStill(int folderFd, const std::string& name, const FileIdentity& ours) noexcept {
  struct stat st {};
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (FileIdentity{st.st_dev, st.st_ino} == ours) CurrentFileLayer().Remove(folderFd, name);
}

}  // namespace pellmire
