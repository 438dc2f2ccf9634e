#include "converter/thumbnail_command.h"

#include <optional>
#include <ostream>

#include "codecs/png/png_encoder.h"
#include "codecs/thumbnail.h"
#include "export/write_export.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

namespace {

// Reads the sprite whole, as the viewer's Open does, so a file the viewer refuses gets no
// thumbnail either. Empty with the reason when it is not a sprite that can be shown.
std::optional<std::string> ReadSprite(const std::string& path, SprHeader& header, SprFrames& frames) {
  const OpenResult opened = OpenSpr(path, header, frames);
  if (opened.outcome != OpenOutcome::Opened) return opened.reason;
  if (header.Count == 0) return std::string("The file holds no frames.");
  return std::nullopt;
}

}  // namespace

int RunThumbnail(const ConverterCommand& cmd, std::ostream& out, std::ostream& err) {
  const std::string& input = cmd.Input();
  const std::string& output = cmd.Output();
  SprHeader header;
  SprFrames frames;
  if (const auto why = ReadSprite(input, header, frames)) {
    err << "pellmire-export: " << input << ": " << *why << '\n';
    return 1;
  }
  std::string why;
  const std::optional<PngImage> image = MakeThumbnail(frames[0], header.Palette, cmd.thumbnailSize, why);
  const std::optional<Bytes> png = image ? EncodePng(*image, why) : std::nullopt;
  if (!png) {
    err << "pellmire-export: " << input << ": " << why << '\n';
    return 1;
  }
  const WriteResult written = WriteWholeFile(output, *png);
  if (!written.ok) {
    err << "pellmire-export: " << output << ": " << written.reason << '\n';
    return 1;
  }
  out << output << '\n';
  return 0;
}

}  // namespace pellmire::converter
