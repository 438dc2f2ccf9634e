/*
 * Reports what the reader found in sprite files, as plain lines for one file or as one JSON object
 * per line for a list of inputs. Both functions open the input through the converter's own
 * wrappers and take the stride from RowStride. They differ on a wrong signature: the plain report
 * still prints the empty sprite, while the JSON report treats it as a failure.
 */
#include "app/converter_info.h"

#include <ostream>

#include "app/converter_open.h"
#include "export/json_text.h"
#include "sprite/frame_unpack.h"

namespace pellmire::app {

int PrintSpriteInfo(const std::string& path, std::ostream& out, std::ostream& err, std::uint64_t maxDecoded) {
  SprHeader header;
  SprFrames frames;
  const InputOutcome outcome = OpenInput(path, header, frames, err, OpenLimits{maxDecoded});
  if (outcome == InputOutcome::Unreadable) return 1;

  out << "frames: " << header.Count << '\n';
  out << "palette: " << (header.Palette.empty() ? "no" : "yes") << '\n';
  for (std::int32_t k = 0; k < header.Count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    out << "frame " << f.Number << ": " << f.Width << 'x' << f.Height << " packed " << f.PackedSize << " stride "
        << RowStride(f.Width) << '\n';
  }
  return outcome == InputOutcome::Sprite ? 0 : 1;  // a wrong signature opens as an empty sprite, but the file is not one
}

// Problems found while gathering the inputs come first, then the files in list order. A failing
// input does not stop the rest, but the exit code stays 1 once any has failed.
int PrintSpriteInfoJson(const InputList& inputs, std::ostream& out, std::ostream& err, std::uint64_t maxDecoded) {
  int code = 0;
  // Each failure is written twice, as a JSON object on out so that every input keeps its line
  // there, and as plain text on err.
  const auto fail = [&](const std::string& path, const std::string& why) {
    out << "{\"path\": " << JsonString(path) << ", \"error\": " << JsonString(why) << "}\n";
    err << "pellmire-export: " << path << ": " << why << '\n';
    code = 1;
  };
  for (const InputProblem& p : inputs.problems) fail(p.path, p.why);
  for (const InputFile& input : inputs.files) {
    SprHeader header;
    SprFrames frames;
    std::string why;
    if (OpenInputQuietly(input.path, header, frames, why, OpenLimits{maxDecoded}) != InputOutcome::Sprite) {
      fail(input.path, why);
      continue;
    }
    out << "{\"path\": " << JsonString(input.path) << ", \"frames\": " << header.Count
        << ", \"palette\": " << (header.Palette.empty() ? "false" : "true") << ", \"frame_list\": [";
    // The separator goes before every frame except the first, so a sprite without frames gives an
    // empty list.
    for (std::int32_t k = 0; k < header.Count; ++k) {
      const SprFrame& f = frames[static_cast<std::size_t>(k)];
      out << (k == 0 ? "" : ", ") << "{\"number\": " << f.Number << ", \"width\": " << f.Width
          << ", \"height\": " << f.Height << ", \"packed\": " << f.PackedSize << ", \"stride\": " << RowStride(f.Width)
          << "}";
    }
    out << "]}\n";
  }
  return code;
}

}  // namespace pellmire::app
