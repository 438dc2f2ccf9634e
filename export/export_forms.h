// Writing one export form: the current frame, every frame as numbered files, or one animation.
// The Export command and the converter both write through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/export_command.h"
#include "export/gif_encoder.h"
#include "export/write_result.h"
#include "sprite/spr_records.h"

namespace pellmire {

struct ExportJob {
  ExportForm form = ExportForm::Bitmap;
  std::string path;               // the chosen path; batch files are named from it
  std::int32_t currentFrame = 1;  // K, 1-based: the frame the single-frame forms write
  std::int32_t count = 0;         // frames the batch and animated forms write (the ExportCount)
};

// Called with each path once its file is complete.
using FileWrittenSink = std::function<void(const std::string& path)>;

// Writes the job's files from the frames as they are now. A batch stops at its first failure,
// which is returned; the files written before it stay.
WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written);

}  // namespace pellmire
