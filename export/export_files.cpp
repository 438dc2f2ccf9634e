/*
 * Lists the paths an export job would write, without writing them. ExportFilesByPath answers from
 * the job alone where it can; ExportFiles also takes the frames, which a paged sheet needs.
 */
#include "export/export_files.h"

#include <algorithm>

#include "export/batch_file_name.h"
#include "export/sheet_files.h"

namespace pellmire {

std::optional<std::vector<std::string>> ExportFilesByPath(const ExportJob& job) {
  const ExportFormInfo& info = FormInfo(job.form);
  if (info.scope == FormScope::EveryFrame) return std::nullopt;
  if (info.writer != FormWriter::PngSheet) return std::vector<std::string>{job.path};
  // With a size limit the sheet may split into pages, whose number depends on the frames.
  if (job.maxSheet > 0) return std::nullopt;
  return std::vector<std::string>{job.path, SheetJsonPath(job.path)};
}

std::vector<std::string> ExportFiles(const ExportJob& job, const FrameSource& frames, std::string& why) {
  const ExportFormInfo& info = FormInfo(job.form);
  if (info.scope == FormScope::EveryFrame) {
    std::vector<std::string> files;
    const std::int32_t n = std::max(job.count, 0);
    // Taken once from the whole count, so every name is padded alike; a count of 0 gives an empty
    // list.
    const std::int32_t digits = NumberDigits(job.form, n);
    for (std::int32_t k = 1; k <= n; ++k) files.push_back(BatchFileName(job.path, k, info.extension, digits));
    return files;
  }
  if (info.writer == FormWriter::PngSheet) {
    return SheetFiles(frames, job.count, SheetOptions{job.png, job.timing, job.maxSheet}, job.path, why);
  }
  return {job.path};
}

}  // namespace pellmire
