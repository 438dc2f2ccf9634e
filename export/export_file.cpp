/*
 * Chooses where an export file goes, and implements the kind kept in memory. Bytes gather in the
 * object and join the caller's list only at Commit, so a file dropped before that leaves no entry.
 */
#include "export/export_file.h"

namespace pellmire {

namespace {

class MemoryFile final : public ExportFile {
 public:
  MemoryFile(std::string path, MemoryFiles& into) : path_(std::move(path)), into_(into) {}
  bool ok() const override { return true; }
  void Append(std::span<const std::uint8_t> bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void Flush() override {}
  void Finish() override {}
  WriteResult Commit() override {
    // The bytes are moved out, so Commit is meant to be called once; the list must outlive this
    // object.
    into_.push_back({path_, std::move(bytes_)});
    return WriteResult::Success(path_);
  }

 private:
  std::string path_;
  MemoryFiles& into_;
  Bytes bytes_;
};

}  // namespace

std::unique_ptr<ExportFile> OpenExportFile(const std::string& path, MemoryFiles* memory, DurableBatch* batch,
                                           std::uint64_t series, std::optional<FileIdentity> keep) {
  if (memory != nullptr) return std::make_unique<MemoryFile>(path, *memory);
  return OpenDiskFile(path, batch, series, keep);
}

}  // namespace pellmire
