// A file that is replaced whole: the bytes go to a temporary file in the target's folder, which
// is renamed over the target only once everything has been written.
//
// So a longer file that was there keeps none of its old bytes, and a failed write leaves the
// target exactly as it was and no temporary file behind. The first failure sticks: later Append
// calls do nothing, and Commit reports it with the target's path and the system's reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "export/write_result.h"
#include "sprite/spr_records.h"

namespace pellmire {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target);
  ~ReplacingFile();  // closes and removes the temporary file unless Commit succeeded
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return error_.empty(); }
  void Append(std::span<const std::uint8_t> bytes);
  // Writes what is buffered, closes the file and puts it in the target's place.
  WriteResult Commit();

 private:
  void Fail(int error);
  void Flush();
  void Discard();

  std::string target_;     // as given: the path every report names
  std::string finalPath_;  // where the file lands: the target, or the file a symbolic link names
  std::string tempPath_;
  int fd_ = -1;
  std::string error_;
  Bytes buffer_;
  bool committed_ = false;
};

// Writes `bytes` as the whole new content of `path`.
WriteResult ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pellmire
