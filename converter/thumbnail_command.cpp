#include "converter/thumbnail_command.h"

#include <memory>
#include <optional>
#include <ostream>

#include "codecs/png/png_encoder.h"
#include "converter/failure_line.h"
#include "codecs/thumbnail.h"
#include "export/write_export.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

namespace {

// Reads the header and frame 1 only, with the reader's checks for what it reads: a file manager
// opening a folder of long sprites pays for one frame each, not for every frame. A file the
// reader refuses at its header or at frame 1 gets no thumbnail. Empty with the reason when frame
// 1 cannot be had.
std::optional<std::string> ReadFrameOne(const std::string& path, SprHeader& header, SprFrame& frame) {
  OpenResult failure;
  const std::unique_ptr<SprFile> file = SprFile::Open(path, failure);
  if (!file) return failure.reason;
  FirstFrameRead read = ReadFirstFrame(*file);
  if (read.result.outcome != OpenOutcome::Opened) return read.result.reason;
  if (read.header.Count == 0) return std::string("The file holds no frames.");
  header = std::move(read.header);
  frame = std::move(read.frame);
  return std::nullopt;
}

}  // namespace

int RunThumbnail(const ConverterCommand& cmd, std::ostream& out, std::ostream& err) {
  const std::string& input = cmd.Input();
  const std::string& output = cmd.Output();
  SprHeader header;
  SprFrame frame;
  if (const auto why = ReadFrameOne(input, header, frame)) {
    err << FailureLine(input, *why) << '\n';
    return 1;
  }
  std::string why;
  const std::optional<PngImage> image = MakeThumbnail(frame, header.Palette, cmd.thumbnailSize, why);
  const std::optional<Bytes> png = image ? EncodePng(*image, why) : std::nullopt;
  if (!png) {
    err << FailureLine(input, why) << '\n';
    return 1;
  }
  const WriteResult written = WriteWholeFile(output, *png);
  if (!written.ok) {
    err << FailureLine(output, written.reason) << '\n';
    return 1;
  }
  out << output << '\n';
  return 0;
}

}  // namespace pellmire::converter
