#include "export/still_files.h"

#include "codecs/bmp/bmp_file.h"
#include "codecs/gif/gif_files.h"
#include "sprite/frame_source.h"

namespace pellmire {

std::string StillFileProblem(FormWriter writer, const SprHeader& header, const SprFrame& frame) {
  switch (writer) {
    case FormWriter::Bmp:
      return BmpFileProblem(header, frame);
    case FormWriter::Gif89a:
    case FormWriter::Gif87a:
      return StillGifProblem(header, ShapeOf(frame));
    case FormWriter::Png:
      return {};
    default:
      return "not a form of one frame";
  }
}

std::string MakeStillFile(FormWriter writer, GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                          const StillOptions& options, const ByteSink& sink, bool& counted) {
  counted = false;
  std::string why = StillFileProblem(writer, header, frame);
  if (!why.empty()) return why;
  switch (writer) {
    case FormWriter::Bmp:
      WriteBmpFile(header, frame, sink);
      return {};
    case FormWriter::Gif89a:
    case FormWriter::Gif87a: {
      const auto bytes = FrameGifBytes(gif, header, frame, writer == FormWriter::Gif89a, why);
      if (!bytes) return why;
      counted = true;
      sink(*bytes);
      return {};
    }
    default: {
      const auto image = FramePngImage(header, frame, options.png, why);
      if (!image) return why;
      const auto bytes = EncodePng(*image, why, options.deflate, options.threads);
      if (!bytes) return why;
      sink(*bytes);
      return {};
    }
  }
}

}  // namespace pellmire
