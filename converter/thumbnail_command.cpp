#include "converter/thumbnail_command.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "codecs/png/png_encoder.h"
#include "codecs/thumbnail.h"
#include "export/write_export.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

namespace {

constexpr const char* kThumbnailUsage = "usage: pellmire-export --thumbnail SIZE INPUT.spr OUTPUT.png\n";

std::optional<std::int32_t> ParseSize(const std::string& text) {
  std::int32_t size = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (ec != std::errc() || end != text.data() + text.size() || size < 1 || size > kMaxThumbnailSize) return std::nullopt;
  return size;
}

// Reads the sprite whole, as the viewer's Open does, so a file the viewer refuses gets no
// thumbnail either. Empty with the reason when it is not a sprite that can be shown.
std::optional<std::string> ReadSprite(const std::string& path, SprHeader& header, SprFrames& frames) {
  const OpenResult opened = OpenSpr(path, header, frames);
  if (opened.outcome != OpenOutcome::Opened) return opened.reason;
  if (header.Count == 0) return std::string("The file holds no frames.");
  return std::nullopt;
}

}  // namespace

int RunThumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<std::int32_t> size = args.size() == 4 ? ParseSize(args[1]) : std::nullopt;
  if (!size) {
    if (args.size() == 4) {
      err << "pellmire-export: --thumbnail: SIZE must be a whole number from 1 to " << kMaxThumbnailSize << ", not '"
          << args[1] << "'\n";
    }
    err << kThumbnailUsage;
    return 2;
  }
  const std::string& input = args[2];
  const std::string& output = args[3];
  SprHeader header;
  SprFrames frames;
  if (const auto why = ReadSprite(input, header, frames)) {
    err << "pellmire-export: " << input << ": " << *why << '\n';
    return 1;
  }
  std::string why;
  const std::optional<PngImage> image = MakeThumbnail(frames[0], header.Palette, *size, why);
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
