// The files an export job writes, named before anything is written: what --update compares
// with its input. The single-frame forms and the animations write the chosen path, the sheet its
// PNG (or its pages) and its JSON, the numbered forms one file a frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/write_export.h"
#include "sprite/frame_source.h"

namespace pellmire {

// The files when the job's path alone names them; empty when they depend on the frames (the
// numbered forms' count, a sheet's pages).
std::optional<std::vector<std::string>> ExportFilesByPath(const ExportJob& job);

// The files for these frames (job.count of them); empty, with `why`, when the sheet's frames
// cannot be laid out.
std::vector<std::string> ExportFiles(const ExportJob& job, const FrameSource& frames, std::string& why);

}  // namespace pellmire
