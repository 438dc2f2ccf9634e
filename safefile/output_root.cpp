#include "safefile/output_root.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "safefile/file_layer.h"

namespace pellmire {

OutputRoot::OutputRoot(std::string path) : path_(std::move(path)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

OutputRoot::~OutputRoot() {
  if (fd_ >= 0) CurrentFileLayer().Close(fd_);
}

std::optional<std::string> OutputRoot::Below(const std::string& folder) const {
  if (folder == path_) return std::string();
  const std::string prefix = path_ == "/" ? path_ : path_ + "/";
  if (folder.size() <= prefix.size() || folder.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return folder.substr(prefix.size());
}

// The root is opened at its first use and kept; a root that cannot be made or opened is tried
// again by the next caller (every input then reports it).
int OutputRoot::Root(bool make, int& fd) {
  const std::lock_guard lock(mutex_);
  if (fd_ < 0) {
    if (make) {
      std::error_code ec;
      std::filesystem::create_directories(path_, ec);  // the root's own path: links followed
      if (ec && ec.value() != EEXIST) return ec.value();
    }
    if (const int e = CurrentFileLayer().OpenFolder(path_, fd_); e != 0) {
      fd_ = -1;
      return e;
    }
  }
  fd = fd_;
  return 0;
}

int OutputRoot::OpenFolder(const std::string& below, bool make, int& fd) {
  FileLayer& files = CurrentFileLayer();
  fd = -1;
  int at = -1;
  if (const int e = Root(make, at); e != 0) return e;
  int opened = -1;  // the folder reached so far, when it is not the root
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t end = below.find('/', start);
    if (end == std::string::npos) end = below.size();
    const std::string name = below.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    int next = -1;
    int e = name == ".." ? EINVAL : files.OpenFolderAt(opened >= 0 ? opened : at, name, next);
    if (e == ENOENT && make) {
      e = files.MakeFolderAt(opened >= 0 ? opened : at, name);
      if (e == 0 || e == EEXIST) e = files.OpenFolderAt(opened >= 0 ? opened : at, name, next);
    }
    if (opened >= 0) files.Close(opened);
    if (e != 0) return e;
    opened = next;
  }
  if (opened >= 0) {
    fd = opened;
    return 0;
  }
  // The root itself: a descriptor of the caller's own.
  fd = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? errno : 0;
}

}  // namespace pellmire
