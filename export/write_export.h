// Writing one export: the job (a form, a target, the frames it takes) to its files. The only code
// that opens output files; the codecs below it only make bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "codecs/animation_timing.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/png/png_frames.h"
#include "export/export_file.h"
#include "export/export_forms.h"
#include "safefile/file_identity.h"
#include "safefile/write_result.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

class DurableBatch;

struct ExportJob {
  ExportForm form = ExportForm::Bitmap;
  std::string path;               // the chosen path; batch files are named from it
  std::int32_t currentFrame = 1;  // K, 1-based: the frame the single-frame forms write
  std::int32_t count = 0;         // frames the batch and animated forms write (the ExportCount)
  PngOptions png{};
  // The GIF forms written small (compact_gif_files.h): the same pictures, fewer bytes.
  bool compact = false;
  // The animations' frame delay and loop count; the sheet's JSON gives each frame's delay too.
  AnimationTiming timing{};
  // The sheet form: pages of at most this many pixels a side when the sheet would be larger
  // (sheet_files.h); 0: one sheet, however large.
  std::int32_t maxSheet = 0;
  // Threads that encode frames side by side; the bytes never depend on it.
  std::int32_t threads = 1;
  // Numbered files are written out by the thread that made them, and named in frame order by the
  // calling thread (a new file in a batch that links new files at once: by its own thread, as
  // soon as it is complete): faster where the writes are slow. After a failure no later file
  // keeps its name (those already written out or named are removed), so the outcome is the same.
  bool filesOnWorkers = false;
  // Where the files are made durable in groups (safefile/durable_batch.h); nullptr: each file is
  // synced and renamed as it is committed.
  DurableBatch* batch = nullptr;
  // The file the frames come from: when any file of the job leads to it (the same path, a hard
  // or a symbolic link), none of the job's files is written and that file is the failure.
  std::optional<FileIdentity> input{};
  // When set, the files are made here, in memory, under the same names and in the same order, and
  // nothing is opened (batch and input are not used).
  MemoryFiles* memory = nullptr;
};

// Called with each path once its file is complete.
using FileWrittenSink = std::function<void(const std::string& path)>;

// Writes the job's files from the frames as they are now. A batch stops at its first failure,
// which is returned; the files written before it stay. `yield`, when set, runs on the calling
// thread before every frame of an animation.
WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written);
// The same from frames had one at a time (decoded from the file as they are written, say).
WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written);

// Writes bytes made elsewhere (a thumbnail) as the whole new content of `path`, as safely as any
// export's file.
WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pellmire
