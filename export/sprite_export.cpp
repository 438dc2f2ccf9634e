/*
 * Turns a request and an input's name into output paths and an ExportJob, and can run that job in
 * memory. ExportSpriteToMemory chains the rest: it derives the path, plans the job, applies the
 * byte budget, then calls WriteExport. A non-empty `why` stops the chain before anything is
 * encoded.
 */
#include "export/sprite_export.h"

#include <algorithm>
#include <cctype>

#include "codecs/gif/gif_encoder.h"
#include "export/export_budget.h"

namespace pellmire {

bool HasSprEnding(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // std::tolower is undefined for negative values, which a plain char holding a non-ASCII byte can
  // be, hence the cast.
  std::transform(end.begin(), end.end(), end.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return end == ".spr";
}

std::string InputName(const std::string& path) {
  // "in/walk.spr//" gives "walk.spr"; the size test keeps a lone "/", whose name is then empty.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ExportPathFor(const std::string& dir, const std::string& relative, const ExportFormInfo& form) {
  // Folders inside `relative` survive: "out/" and "a/walk.SPR" give "out/a/walk" plus the
  // extension.
  const std::string stem = HasSprEnding(InputName(relative)) ? relative.substr(0, relative.size() - 4) : relative;
  if (dir.empty()) return stem + form.extension;
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + stem + form.extension;
}

PlannedExport PlanSpriteExport(const SpriteExportRequest& request, const SprHeader& header, const std::string& path) {
  PlannedExport planned;
  const ExportFormInfo& form = FormInfo(request.form);
  // Only the upper bound is tested here; WriteExport refuses a frame below 1. With no frames, even
  // frame 1 fails.
  if (form.scope == FormScope::OneFrame && request.frame > header.Count) {
    planned.why = "there is no frame " + std::to_string(request.frame) + ": the sprite has " +
                  std::to_string(header.Count) + (header.Count == 1 ? " frame" : " frames");
    return planned;
  }
  ExportJob& job = planned.job;
  job.form = request.form;
  job.path = path;
  job.currentFrame = request.frame;
  job.count = header.Count;
  job.png = request.png;
  job.compact = request.compact;
  job.timing = request.timing;
  job.maxSheet = request.maxSheet;
  return planned;
}

MemoryExport ExportSpriteToMemory(const SpriteExportRequest& request, const SprHeader& header,
                                  const FrameSource& frames, const std::string& inputName) {
  MemoryExport made;
  PlannedExport planned = PlanSpriteExport(request, header, ExportPathFor({}, InputName(inputName), FormInfo(request.form)));
  // What an option makes (a scaled image, a sheet) is within the same budget as the frames.
  if (planned.why.empty()) planned.why = MadeBytesProblem(planned.job, frames, request.maxDecoded);
  if (!planned.why.empty()) {
    made.result = WriteResult::Failure(inputName, planned.why);
    return made;
  }
  // The job borrows `made.files`, so this must precede WriteExport, which would otherwise open
  // files on disk.
  planned.job.memory = &made.files;
  GifEncoderState gif;  // fresh, as for every input of a run
  made.result = WriteExport(gif, header, frames, planned.job, {}, {});
  return made;
}

}  // namespace pellmire
