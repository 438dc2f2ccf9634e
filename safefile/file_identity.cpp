/*
 * Asks stat, which follows links, for device and inode; any failure gives an empty result.
 */
#include "safefile/file_identity.h"

#include <sys/stat.h>

namespace pellmire {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace pellmire
