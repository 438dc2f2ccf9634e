#include "export/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "export/file_layer.h"

namespace pellmire {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// The temporary file sits beside the target, so that the rename never crosses file systems. Its
// name keeps at most 200 bytes of the target's, so that it fits wherever the target's name fits.
std::string TempName(const std::string& finalPath, unsigned attempt) {
  const std::filesystem::path p(finalPath);
  // Appended piece by piece: a chain of operator+ on temporaries draws a false -Wrestrict from
  // GCC 12 at -O2 and above.
  std::string name = ".";
  name.append(p.filename().string(), 0, 200);
  name.append(".").append(std::to_string(::getpid())).append("-").append(std::to_string(attempt)).append(".tmp");
  return (p.parent_path() / name).string();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)), finalPath_(target_) {
  if (target_.empty()) {
    Fail(ENOENT);
    return;
  }
  std::error_code ec;
  // Writing to a link writes the file it names, as opening it would; the link stays a link.
  if (std::filesystem::is_symlink(target_, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(target_, ec);
    if (!ec) finalPath_ = resolved.string();
  }
  struct stat existing {};
  const bool exists = ::stat(finalPath_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    Fail(EISDIR);
    return;
  }
  // A file the user may not write is not replaced behind their back.
  if (exists && ::access(finalPath_.c_str(), W_OK) != 0) {
    Fail(errno);
    return;
  }

  FileLayer& files = CurrentFileLayer();
  static unsigned counter = 0;
  int error = EEXIST;
  for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
    tempPath_ = TempName(finalPath_, counter++);
    error = files.CreateNew(tempPath_, fd_);
  }
  if (error != 0) {
    fd_ = -1;
    tempPath_.clear();
    Fail(error);
    return;
  }
  // The new file keeps the permissions of the one it replaces.
  if (exists) ::fchmod(fd_, existing.st_mode & 07777);
  buffer_.reserve(kBufferSize);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) Discard();
}

void ReplacingFile::Fail(int error) {
  if (error_.empty()) error_ = std::strerror(error != 0 ? error : EIO);
}

void ReplacingFile::Append(std::span<const std::uint8_t> bytes) {
  if (!ok() || bytes.empty()) return;
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (!ok()) return;
  if (bytes.size() >= kBufferSize) {
    if (const int e = CurrentFileLayer().Write(fd_, bytes.data(), bytes.size()); e != 0) Fail(e);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ReplacingFile::Flush() {
  if (!ok() || buffer_.empty()) return;
  if (const int e = CurrentFileLayer().Write(fd_, buffer_.data(), buffer_.size()); e != 0) Fail(e);
  buffer_.clear();
}

void ReplacingFile::Discard() {
  FileLayer& files = CurrentFileLayer();
  if (fd_ >= 0) files.Close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) files.Remove(tempPath_);
  tempPath_.clear();
}

WriteResult ReplacingFile::Commit() {
  if (committed_) return WriteResult::Success(target_);
  Flush();
  FileLayer& files = CurrentFileLayer();
  if (ok()) {
    const int e = files.Close(fd_);
    fd_ = -1;  // closed, whatever it answered
    if (e != 0) Fail(e);
  }
  if (ok()) {
    if (const int e = files.Rename(tempPath_, finalPath_); e != 0) Fail(e);
  }
  if (!ok()) {
    Discard();
    return WriteResult::Failure(target_, error_);
  }
  committed_ = true;
  return WriteResult::Success(target_);
}

WriteResult ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  ReplacingFile file(path);
  file.Append(bytes);
  return file.Commit();
}

}  // namespace pellmire
