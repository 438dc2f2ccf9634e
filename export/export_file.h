// One file of an export as the writers fill it: on the disk, replaced whole (ReplacingFile), or
// kept in memory for a caller that hands the bytes on itself (the web module, which has no files).
// The writers, their names and their checks are the same for both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "safefile/file_identity.h"
#include "safefile/write_result.h"
#include "sprite/spr_records.h"

namespace pellmire {

class DurableBatch;

// ReplacingFile's calls, which is what the writers need of a file.
class ExportFile {
 public:
  virtual ~ExportFile() = default;
  virtual bool ok() const = 0;
  virtual void Append(std::span<const std::uint8_t> bytes) = 0;
  virtual void Flush() = 0;
  virtual void Finish() = 0;
  virtual WriteResult Commit() = 0;
};

// A file made in memory: its path as the disk's file would have it, and its bytes.
struct NamedBytes {
  std::string name;
  Bytes bytes;
};
// The files of an export in memory, in the order they took their names (committed). Commits come
// in order from the calling thread, as the disk's renames do.
using MemoryFiles = std::vector<NamedBytes>;

// The file at `path`: kept in `memory` when that is given (nothing else is used), else
// OpenDiskFile's.
std::unique_ptr<ExportFile> OpenExportFile(const std::string& path, MemoryFiles* memory, DurableBatch* batch,
                                           std::uint64_t series, std::optional<FileIdentity> keep);

// A ReplacingFile at `path` with `batch`, `series` and `keep` (see safefile/replacing_file.h). In a
// file of its own (disk_file.cpp), which the web build, having no disk, leaves out.
std::unique_ptr<ExportFile> OpenDiskFile(const std::string& path, DurableBatch* batch, std::uint64_t series,
                                         std::optional<FileIdentity> keep);

}  // namespace pellmire
