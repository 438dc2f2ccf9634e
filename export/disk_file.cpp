/*
 * Puts a ReplacingFile behind the ExportFile interface, so that writers can fill a disk file
 * without knowing its type. Each call is forwarded unchanged, so the order of calls and the
 * handling of failures follow ReplacingFile's rules, and Commit hands back its result as it is.
 */
#include "export/export_file.h"
#include "safefile/replacing_file.h"

namespace pellmire {

namespace {

class DiskFile final : public ExportFile {
 public:
  DiskFile(const std::string& path, DurableBatch* batch, std::uint64_t series, std::optional<FileIdentity> keep)
      : file_(path, batch, series, keep) {}
  bool ok() const override { return file_.ok(); }
  void Append(std::span<const std::uint8_t> bytes) override { file_.Append(bytes); }
  void Flush() override { file_.Flush(); }
  void Finish() override { file_.Finish(); }
  WriteResult Commit() override { return file_.Commit(); }

 private:
  ReplacingFile file_;
};

}  // namespace

std::unique_ptr<ExportFile> OpenDiskFile(const std::string& path, DurableBatch* batch, std::uint64_t series,
                                         std::optional<FileIdentity> keep) {
  return std::make_unique<DiskFile>(path, batch, series, keep);
}

}  // namespace pellmire
