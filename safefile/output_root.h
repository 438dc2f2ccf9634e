// The folder a many-input run writes under (--out-dir), and the folders below it opened safely.
//
// The root is opened once by its path, where links may lead (it may itself be a link). Every
// folder below it is opened relative to the root's descriptor, one name at a time, and never
// through a symbolic link: a folder of the tree swapped for a link to somewhere else while the
// run goes on is refused ("Too many levels of symbolic links"), so no file goes where the link
// points. Thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace pellmire {

class OutputRoot {
 public:
  explicit OutputRoot(std::string path);
  ~OutputRoot();
  OutputRoot(const OutputRoot&) = delete;
  OutputRoot& operator=(const OutputRoot&) = delete;

  // The part of `folder` below the root ("" for the root itself, "a/b" for ROOT/a/b), when
  // `folder` is a path the root's own path starts.
  std::optional<std::string> Below(const std::string& folder) const;

  // Opens the folder `below` the root, made first (with the folders on its way, and the root
  // with those above it) when `make`: 0, or the errno value of the failure (ELOOP for a link on
  // the way). The descriptor is the caller's to close.
  int OpenFolder(const std::string& below, bool make, int& fd);

 private:
  int Root(bool make, int& fd);

  std::string path_;  // as given, less trailing slashes
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace pellmire
