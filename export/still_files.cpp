/*
 * Checks whether one frame can take a given single-frame form, then encodes it and hands the bytes
 * to a sink. Making a file repeats the check first, so callers may ask early, before opening a
 * target, or not at all. Sink failures are not seen here; the caller learns of them from its own
 * file.
 */
#include "export/still_files.h"

#include "codecs/bmp/bmp_file.h"
#include "codecs/gif/compact_gif_files.h"
#include "codecs/gif/gif_files.h"
#include "codecs/webp/webp_files.h"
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
    case FormWriter::Webp:
      return StillWebpProblem(header, ShapeOf(frame));
    default:
      return "not a form of one frame";
  }
}

std::string MakeStillFile(FormWriter writer, GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                          const StillOptions& options, const ByteSink& sink, bool& counted) {
  // Cleared before the first return, so a refused or failed file is never reported as counted.
  counted = false;
  std::string why = StillFileProblem(writer, header, frame);
  if (!why.empty()) return why;
  switch (writer) {
    case FormWriter::Bmp:
      WriteBmpFile(header, frame, sink);
      return {};
    case FormWriter::Gif89a:
    case FormWriter::Gif87a: {
      const bool transparent = writer == FormWriter::Gif89a;
      const auto bytes = options.compactGif ? CompactFrameGifBytes(header, frame, transparent, why)
                                            : FrameGifBytes(gif, header, frame, transparent, why);
      if (!bytes) return why;
      // Only FrameGifBytes is given `gif`; the compact writer leaves that state alone.
      counted = !options.compactGif;
      sink(*bytes);
      return {};
    }
    case FormWriter::Webp: {
      const auto bytes = FrameWebpBytes(header, frame, options.png.opaque, why);
      if (!bytes) return why;
      sink(*bytes);
      return {};
    }
    // Only Png arrives here: the other single-frame writers have cases above, and StillFileProblem
    // has already turned away the rest.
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
