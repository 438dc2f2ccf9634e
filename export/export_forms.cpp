#include "export/export_forms.h"

#include "export/batch_file_name.h"
#include "export/bmp_writer.h"
#include "export/gif_writer.h"

namespace pellmire {

namespace {

enum class Writer { Bmp, Gif89a, Gif87a };

WriteResult WriteOne(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, Writer writer,
                     const std::string& path) {
  switch (writer) {
    case Writer::Bmp:
      return SaveFrameBmp(header, frame, path);
    case Writer::Gif89a:
      return SaveFrameGif(gif, header, frame, path, true);
    case Writer::Gif87a:
      return SaveFrameGif(gif, header, frame, path, false);
  }
  return WriteResult::Failure(path, "unknown writer");
}

const char* ExtensionOf(Writer writer) { return writer == Writer::Bmp ? ".bmp" : ".gif"; }

WriteResult Reported(WriteResult result, const FileWrittenSink& written) {
  if (result.ok && written) written(result.path);
  return result;
}

WriteResult WriteCurrent(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                         Writer writer, const FileWrittenSink& written) {
  const std::int64_t k = job.currentFrame;
  if (k < 1 || k > static_cast<std::int64_t>(frames.size())) {
    return WriteResult::Failure(job.path, "there is no frame " + std::to_string(k));
  }
  return Reported(WriteOne(gif, header, frames[static_cast<std::size_t>(k - 1)], writer, job.path), written);
}

WriteResult WriteBatch(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                       Writer writer, const FileWrittenSink& written) {
  for (std::int32_t i = 0; i < job.count; ++i) {
    const std::string name = BatchFileName(job.path, i + 1, ExtensionOf(writer));
    if (static_cast<std::size_t>(i) >= frames.size()) return WriteResult::Failure(name, "there is no such frame");
    WriteResult r = Reported(WriteOne(gif, header, frames[static_cast<std::size_t>(i)], writer, name), written);
    if (!r.ok) return r;
  }
  return WriteResult::Success(job.path);
}

}  // namespace

WriteResult WriteExport(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, const ExportJob& job,
                        const std::function<void()>& yield, const FileWrittenSink& written) {
  switch (job.form) {
    case ExportForm::Bitmap:
      return WriteCurrent(gif, header, frames, job, Writer::Bmp, written);
    case ExportForm::GifTransparent:
      return WriteCurrent(gif, header, frames, job, Writer::Gif89a, written);
    case ExportForm::GifNonTransparent:
      return WriteCurrent(gif, header, frames, job, Writer::Gif87a, written);
    case ExportForm::AllBitmap:
      return WriteBatch(gif, header, frames, job, Writer::Bmp, written);
    case ExportForm::AllGifTransparent:
      return WriteBatch(gif, header, frames, job, Writer::Gif89a, written);
    case ExportForm::AllGifNonTransparent:
      return WriteBatch(gif, header, frames, job, Writer::Gif87a, written);
    case ExportForm::AnimatedTransparent:
      return Reported(SaveAnimatedGif(gif, header, frames, job.path, job.count, true, yield), written);
    case ExportForm::AnimatedNonTransparent:
      return Reported(SaveAnimatedGif(gif, header, frames, job.path, job.count, false, yield), written);
  }
  return WriteResult::Success(job.path);  // not an entry of the dialog: nothing to write
}

}  // namespace pellmire
