#include "export/export_forms.h"

#include "export/batch_file_name.h"
#include "export/bmp_writer.h"
#include "export/frame_parallel.h"
#include "export/frame_source.h"
#include "export/gif_writer.h"
#include "export/png_frames.h"
#include "export/png_writer.h"
#include "export/replacing_file.h"

namespace pellmire {

const ExportFormInfo& FormInfo(ExportForm form) {
  for (const ExportFormInfo& f : kExportForms) {
    if (f.form == form) return f;
  }
  return kExportForms[0];  // every enumerator has a row; a cast-in value falls back to the first
}

const ExportFormInfo* DialogEntry(int filterIndex) {
  for (const ExportFormInfo& f : kExportForms) {
    if (f.dialogLabel != nullptr && static_cast<int>(f.form) == filterIndex) return &f;
  }
  return nullptr;
}

const ExportFormInfo* FormNamed(std::string_view name) {
  for (const ExportFormInfo& f : kExportForms) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::string ExportDialogFilter() {
  std::string filter;
  for (const ExportFormInfo& f : kExportForms) {
    if (f.dialogLabel == nullptr) continue;
    if (!filter.empty()) filter += '|';
    filter += std::string(f.dialogLabel) + "|" + f.pattern;
  }
  return filter;
}

namespace {

bool IsFormKnown(ExportForm form) {
  for (const ExportFormInfo& f : kExportForms) {
    if (f.form == form) return true;
  }
  return false;
}

// The whole file of one frame, for the still writers.
std::optional<Bytes> StillBytes(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                                const ExportJob& job, FormWriter writer, bool& encoded, std::string& why) {
  encoded = false;
  switch (writer) {
    case FormWriter::Bmp:
      return BmpFileBytes(header, frame, why);
    case FormWriter::Gif89a:
    case FormWriter::Gif87a: {
      auto bytes = FrameGifBytes(gif, header, frame, writer == FormWriter::Gif89a, why);
      encoded = bytes.has_value();
      return bytes;
    }
    case FormWriter::Png: {
      const auto image = FramePngImage(header, frame, job.png, why);
      if (!image) return std::nullopt;
      return EncodePng(*image, why);
    }
    default:
      why = "not a form of one frame";
      return std::nullopt;
  }
}

WriteResult Reported(WriteResult result, const FileWrittenSink& written) {
  if (result.ok && written) written(result.path);
  return result;
}

WriteResult WriteOneFrame(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const ExportJob& job,
                          FormWriter writer) {
  switch (writer) {
    case FormWriter::Bmp:
      return SaveFrameBmp(header, frame, job.path);
    case FormWriter::Gif89a:
    case FormWriter::Gif87a:
      return SaveFrameGif(gif, header, frame, job.path, writer == FormWriter::Gif89a);
    default: {
      std::string why;
      const auto image = FramePngImage(header, frame, job.png, why);
      if (!image) return WriteResult::Failure(job.path, why);
      return SavePng(*image, job.path, PngDeflate::Pieces, job.threads);
    }
  }
}

WriteResult WriteCurrent(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                         FormWriter writer, const FileWrittenSink& written) {
  const std::int64_t k = job.currentFrame;
  if (k < 1 || k > frames.Size()) return WriteResult::Failure(job.path, "there is no frame " + std::to_string(k));
  WriteResult result;
  const std::string why = frames.With(static_cast<std::int32_t>(k - 1), [&](const SprFrame& frame) {
    result = WriteOneFrame(gif, header, frame, job, writer);
  });
  if (!why.empty()) return WriteResult::Failure(job.path, why);
  return Reported(result, written);
}

// Every frame as a numbered file. The files are made side by side and written in order, so the
// first failure in frame order stops the batch exactly as writing them one by one would.
WriteResult WriteBatch(GifEncoderState& gif, const SprHeader& header, const FrameSource& frames, const ExportJob& job,
                       FormWriter writer, const FileWrittenSink& written) {
  const char* extension = FormInfo(job.form).extension;
  const std::int32_t n = std::max(job.count, 0);
  const std::int32_t present = std::min<std::int32_t>(n, frames.Size());
  std::int64_t pixels = 0, largest = 0;
  for (std::int32_t i = 0; i < present; ++i) {
    const FrameShape f = frames.Shape(i);
    const std::int64_t p = std::int64_t{std::max(f.stride, 0)} * std::max(f.height, 0) * job.png.scale * job.png.scale;
    pixels += p;
    largest = std::max(largest, p);
  }
  WriteResult failure = WriteResult::Success(job.path);
  MakeInOrder(
      gif, present, ThreadsFor(pixels, largest, job.threads),
      [&](GifEncoderState& state, std::int32_t i, FramePiece& piece) {
        const std::string missing = frames.With(i, [&](const SprFrame& frame) {
          auto bytes = StillBytes(state, header, frame, job, writer, piece.encoded, piece.why);
          piece.ok = bytes.has_value();
          if (bytes) piece.bytes = std::move(*bytes);
        });
        if (!missing.empty()) {
          piece.ok = false;
          piece.why = missing;
        }
        if (!piece.ok || !job.filesOnWorkers) return;
        // Written where it was made: the writes, and the syncs each file waits for, overlap.
        ReplacingFile file(BatchFileName(job.path, i + 1, extension));
        if (!file.ok()) piece.encoded = false;
        file.Append(piece.bytes);
        const WriteResult r = file.Commit();
        piece.ok = r.ok;
        piece.why = r.reason;
        piece.bytes = Bytes();
      },
      [&](std::int32_t i, FramePiece& piece) {
        const std::string name = BatchFileName(job.path, i + 1, extension);
        if (job.filesOnWorkers) {
          failure = piece.ok ? WriteResult::Success(name) : WriteResult::Failure(name, piece.why);
          if (!failure.ok) return false;
          if (written) written(name);
          return true;
        }
        if (!piece.ok) {
          failure = WriteResult::Failure(name, piece.why);
          return false;
        }
        // Opened before anything else, as the one-by-one writers do: a file that cannot be
        // opened was never encoded, as far as the image count goes.
        ReplacingFile file(name);
        if (!file.ok()) piece.encoded = false;
        file.Append(piece.bytes);
        failure = file.Commit();
        if (!failure.ok) return false;
        if (written) written(name);
        return true;
      });
  if (!failure.ok) return failure;
  if (present < n) return WriteResult::Failure(BatchFileName(job.path, present + 1, extension), "there is no such frame");
  return WriteResult::Success(job.path);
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
  switch (info.scope) {
    case FormScope::OneFrame:
      return WriteCurrent(gif, header, frames, job, info.writer, written);
    case FormScope::EveryFrame:
      return WriteBatch(gif, header, frames, job, info.writer, written);
    case FormScope::OneFile:
      break;
  }
  if (info.writer == FormWriter::PngSheet) return SaveSheet(header, frames, job.count, job.png, job.path, written, job.threads);
  return Reported(SaveAnimatedGif(gif, header, frames, job.path, job.count,
                                  info.writer == FormWriter::AnimationTransparent, yield, job.threads),
                  written);
}

}  // namespace pellmire
