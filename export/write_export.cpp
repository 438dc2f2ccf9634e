#include "export/write_export.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "codecs/gif/compact_gif_files.h"
#include "codecs/gif/gif_files.h"
#include "codecs/gif/gif_in_order.h"
#include "codecs/webp/webp_files.h"
#include "export/batch_file_name.h"
#include "export/sheet_files.h"
#include "export/still_files.h"
#include "safefile/durable_batch.h"
#include "safefile/replacing_file.h"

namespace pellmire {

namespace {

bool IsFormKnown(ExportForm form) {
  for (const ExportFormInfo& f : kExportForms) {
    if (f.form == form) return true;
  }
  return false;
}

WriteResult Reported(WriteResult result, const FileWrittenSink& written) {
  if (result.ok && written) written(result.path);
  return result;
}

ByteSink SinkOf(ExportFile& file) {
  return [&file](std::span<const std::uint8_t> bytes) { file.Append(bytes); };
}

std::unique_ptr<ExportFile> OpenFile(const ExportJob& job, const std::string& path, std::uint64_t series = 0) {
  return OpenExportFile(path, job.memory, job.batch, series, job.input);
}

// Frame K as its form's one file. The target is opened before anything is encoded: a file that
// cannot be opened was never encoded, as far as the image count goes.
WriteResult WriteCurrent(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                         FormWriter writer, const FileWrittenSink& written) {
  const std::int64_t k = job.currentFrame;
  if (k < 1 || k > frames.Size()) return WriteResult::Failure(job.path, "there is no frame " + std::to_string(k));
  WriteResult result;
  const std::string why = frames.With(static_cast<std::int32_t>(k - 1), [&](const SprFrame& frame) {
    if (const std::string problem = StillFileProblem(writer, header, frame); !problem.empty()) {
      result = WriteResult::Failure(job.path, problem);
      return;
    }
    const auto file = OpenFile(job, job.path);
    if (!file->ok()) {
      result = file->Commit();
      return;
    }
    bool counted = false;
    const StillOptions options{job.png, PngDeflate::Pieces, job.threads, job.compact};
    const std::string failed = MakeStillFile(writer, gif, header, frame, options, SinkOf(*file), counted);
    result = failed.empty() ? file->Commit() : WriteResult::Failure(job.path, failed);
  });
  if (!why.empty()) return WriteResult::Failure(job.path, why);
  return Reported(result, written);
}

// One numbered file, written out where it was made; it takes its name later, in frame order, or
// (a new file, where the batch links those at once) now.
std::unique_ptr<ExportFile> WriteNumbered(const std::string& name, Piece& piece, const ExportJob& job,
                                          std::uint64_t series) {
  auto file = OpenFile(job, name, series);
  if (!file->ok()) piece.counted = false;
  file->Append(piece.bytes);
  file->Finish();
  return file;
}

// Every frame as a numbered file. The files are made side by side and take their places in frame
// order, so the first failure in frame order stops the batch exactly as writing them one by one
// would: no later file keeps its name, and the later files already written (or, new ones, named)
// are removed.
WriteResult WriteBatch(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                       FormWriter writer, const FileWrittenSink& written) {
  const char* extension = FormInfo(job.form).extension;
  const std::int32_t n = std::max(job.count, 0);
  const std::int32_t digits = NumberDigits(job.form, n);
  const std::int32_t present = std::min<std::int32_t>(n, frames.Size());
  std::int64_t pixels = 0, largest = 0;
  for (std::int32_t i = 0; i < present; ++i) {
    const FrameShape f = frames.Shape(i);
    const std::int64_t p = std::int64_t{std::max(f.stride, 0)} * std::max(f.height, 0) * job.png.scale * job.png.scale;
    pixels += p;
    largest = std::max(largest, p);
  }
  const StillOptions options{job.png, PngDeflate::OneStream, 1, job.compact};
  const std::uint64_t series = job.batch != nullptr ? job.batch->NewSeries() : 0;
  // Files written out by the thread that made them, each waiting for the caller to name it; those
  // still here when the batch stops are removed with them.
  std::vector<std::unique_ptr<ExportFile>> finished(job.filesOnWorkers ? static_cast<std::size_t>(present) : 0);
  WriteResult failure = WriteResult::Success(job.path);
  const auto make = [&](GifEncoderState& state, std::int32_t i, Piece& piece) {
    const std::string missing = frames.With(i, [&](const SprFrame& frame) {
      piece.why = MakeStillFile(writer, state, header, frame, options, AppendTo(piece.bytes), piece.counted);
      piece.ok = piece.why.empty();
    });
    if (!missing.empty()) {
      piece.ok = false;
      piece.why = missing;
    }
    if (!piece.ok || !job.filesOnWorkers) return;
    // Written out where it was made: the writes overlap.
    finished[static_cast<std::size_t>(i)] = WriteNumbered(BatchFileName(job.path, i + 1, extension, digits), piece, job, series);
    piece.bytes = Bytes();
  };
  const auto take = [&](std::int32_t i, Piece& piece) {
    const std::string name = BatchFileName(job.path, i + 1, extension, digits);
    if (!piece.ok) {
      failure = WriteResult::Failure(name, piece.why);
      return false;
    }
    if (job.filesOnWorkers) {
      failure = finished[static_cast<std::size_t>(i)]->Commit();
      finished[static_cast<std::size_t>(i)].reset();
    } else {
      failure = WriteNumbered(name, piece, job, series)->Commit();
    }
    if (!failure.ok) return false;
    if (written) written(name);
    return true;
  };
  MakeGifInOrder(gif, present, ThreadsFor(pixels, largest, job.threads), make, take);
  finished.clear();  // the files after a failure: removed, never named
  if (!failure.ok) return failure;
  if (present < n) return WriteResult::Failure(BatchFileName(job.path, present + 1, extension, digits), "there is no such frame");
  return WriteResult::Success(job.path);
}

WriteResult WriteAnimation(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames,
                           const ExportJob& job, bool transparent, const std::function<void()>& yield) {
  std::string why;
  const auto plan = PlanGifAnimation(header, frames, job.count, why);
  if (!plan) return WriteResult::Failure(job.path, why);
  const auto file = OpenFile(job, job.path);
  if (!file->ok()) return file->Commit();
  // A failed write sticks in the file and is reported by Commit; the frames are still encoded,
  // so the image count moves on the same whether the disk took them or not.
  why = job.compact ? WriteCompactGifAnimation(*plan, frames, transparent, job.timing, yield, job.threads, SinkOf(*file))
                    : WriteGifAnimation(gif, *plan, frames, transparent, yield, job.threads, SinkOf(*file), job.timing);
  if (!why.empty()) return WriteResult::Failure(job.path, why);  // the file is not put in place
  return file->Commit();
}

WriteResult WriteWebpAnimationFile(const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                                   const std::function<void()>& yield) {
  if (std::string why = WebpAnimationProblem(header, frames, job.count); !why.empty()) {
    return WriteResult::Failure(job.path, why);
  }
  const auto file = OpenFile(job, job.path);
  if (!file->ok()) return file->Commit();
  const std::string why =
      WriteWebpAnimation(header, frames, job.count, job.png.opaque, job.timing, yield, job.threads, SinkOf(*file));
  if (!why.empty()) return WriteResult::Failure(job.path, why);
  return file->Commit();
}

// The numbered file of the job that leads to its input, or "". Looked for before anything is
// written, so that such a job writes none of its files; every other file is refused as it is
// opened (ReplacingFile's `keep`), before anything of the job is written too.
// On one thread on purpose: it leaves every free name known to be free, which the workers' links
// then find at once, and lookups of missing names in one folder split over threads contend with
// each other in the kernel (docs/performance.md, bench/folder_names_bench).
std::string InputAmongNumberedFiles(const ExportJob& job, const ExportFormInfo& info) {
  for (std::int32_t i = 1; i <= job.count; ++i) {
    std::string name = BatchFileName(job.path, i, info.extension, NumberDigits(job.form, job.count));
    if (IdentityOf(name) == job.input) return name;
  }
  return {};
}

}  // namespace

WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written) {
  return WriteExport(gif, header, MemoryFrames(frames), job, yield, written);
}

WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written) {
  if (!IsFormKnown(job.form)) return WriteResult::Success(job.path);  // not a form: nothing to write
  const ExportFormInfo& info = FormInfo(job.form);
  if (job.input && !job.memory && info.scope == FormScope::EveryFrame) {
    if (std::string input = InputAmongNumberedFiles(job, info); !input.empty()) {
      return WriteResult::Failure(std::move(input), "it is the input file, which is never overwritten");
    }
  }
  switch (info.scope) {
    case FormScope::OneFrame:
      return WriteCurrent(gif, header, frames, job, info.writer, written);
    case FormScope::EveryFrame:
      return WriteBatch(gif, header, frames, job, info.writer, written);
    case FormScope::OneFile:
      break;
  }
  if (info.writer == FormWriter::PngSheet) {
    const SheetOptions sheet{job.png, job.timing, job.maxSheet};
    return SaveSheet(header, frames, job.count, sheet, job.path, written, job.threads, job.batch, job.input,
                     job.memory);
  }
  if (info.writer == FormWriter::AnimationWebp) {
    return Reported(WriteWebpAnimationFile(header, frames, job, yield), written);
  }
  return Reported(WriteAnimation(gif, header, frames, job, info.writer == FormWriter::AnimationTransparent, yield),
                  written);
}

WriteResult WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return ReplaceFileContents(path, bytes);
}

}  // namespace pellmire
