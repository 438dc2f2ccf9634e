// Which file a path leads to, whatever the links and names on the way: its device and inode.
// Two paths lead to the same file (the same name, a hard link, a symbolic link) when their
// identities are equal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pellmire {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file at `path`, links followed; empty when there is none (or it cannot be looked at).
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace pellmire
