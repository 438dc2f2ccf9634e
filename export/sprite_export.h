// One sprite's export as the converter's --out-dir run makes it, in one place for that run and for
// the web module: the options that shape the files, the checks made before any file is written,
// and the files' names drawn from the input's name. The web module makes the same files in memory.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/animation_timing.h"
#include "codecs/png/png_frames.h"
#include "export/export_file.h"
#include "export/export_forms.h"
#include "export/write_export.h"
#include "sprite/frame_source.h"
#include "sprite/spr_reader.h"
#include "sprite/spr_records.h"

namespace pellmire {

// What the files depend on besides the sprite.
struct SpriteExportRequest {
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;  // K, from 1: the single-frame forms' frame
  PngOptions png{};
  bool compact = false;
  AnimationTiming timing{};
  std::int32_t maxSheet = 0;  // sheet-png's pages at most this many pixels a side; 0: one sheet
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // what the export may make, as the reader's budget
};

// True when the name ends in ".spr", in any case.
bool HasSprEnding(const std::string& name);

// The last name of a path given as an input, trailing slashes aside: what names its files.
std::string InputName(const std::string& path);

// Where the files of the input at `relative` (its path in the folder it was found in, or its
// name) go: DIR/R with a .spr ending (any case) cut off, plus the form's extension. An empty `dir`
// gives that name alone. The numbered forms and the sheet's JSON are named from this path.
std::string ExportPathFor(const std::string& dir, const std::string& relative, const ExportFormInfo& form);

// The job that writes the request's files from `path`, or, in `why`, the reason no file is made
// ("there is no frame 9: the sprite has 4 frames"). The caller says where the files go (a batch,
// the input to keep, memory) and how many threads make them, and checks what the job makes
// against the budget (MadeBytesProblem, export_budget.h) before it writes (the converter's
// --update looks at the files in between).
struct PlannedExport {
  ExportJob job;
  std::string why;
};
PlannedExport PlanSpriteExport(const SpriteExportRequest& request, const SprHeader& header, const std::string& path);

// The files the converter's --out-dir run writes for an input named `inputName`, made in memory
// and named as they would be there, without the folder; or, in `result`, why none or not all
// could be made (then `files` holds those made before the failure).
struct MemoryExport {
  MemoryFiles files;
  WriteResult result;
};
MemoryExport ExportSpriteToMemory(const SpriteExportRequest& request, const SprHeader& header,
                                  const FrameSource& frames, const std::string& inputName);

}  // namespace pellmire
