// The file of one frame in each single-frame writer's form: the one place that maps a writer to
// its codec, for the single-frame forms and for every numbered file of a batch.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/byte_sink.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/png/png_encoder.h"
#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "sprite/spr_records.h"

namespace pellmire {

// How a still file is made beside its form's writer.
struct StillOptions {
  PngOptions png{};
  PngDeflate deflate = PngDeflate::OneStream;
  std::int32_t threads = 1;  // for the PNG compressor in pieces
  bool compactGif = false;   // the GIF writers' compact files, which take no image count
};

// Why the frame cannot be a file of this writer, found before a file is opened or anything is
// encoded, or "". (The PNG writer's reasons come with the making.)
std::string StillFileProblem(FormWriter writer, const SprHeader& header, const SprFrame& frame);

// Makes the file into `sink` and returns "" or why it could not. `counted` says whether it took a
// GIF image count.
std::string MakeStillFile(FormWriter writer, GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                          const StillOptions& options, const ByteSink& sink, bool& counted);

}  // namespace pellmire
