/*
 * Opens sprites with OpenSpr and prints their header and frame facts, as text or as JSON, with
 * failure lines on `err`. The text form for many inputs calls the one for a single file under a
 * heading; the JSON form opens the files itself and takes the facts from InfoJsonFields. A failed
 * input turns the exit code to 1 and the next one is still shown.
 */
#include "converter/info.h"

#include <ostream>

#include "codecs/json_text.h"
#include "converter/failure_line.h"
#include "sprite/frame_unpack.h"

namespace pellmire::converter {

int PrintSpriteInfo(const std::string& path, std::ostream& out, std::ostream& err, std::uint64_t maxDecoded,
                    const std::string& shownAs) {
  SprHeader header;
  SprFrames frames;
  const OpenResult opened = OpenSpr(path, header, frames, OpenLimits{maxDecoded});
  if (opened.outcome != OpenOutcome::Opened) err << FailureLine(shownAs.empty() ? path : shownAs, opened.reason) << '\n';
  // Only a wrong signature goes on to the facts after its failure line; any other failure prints
  // nothing on `out`.
  if (opened.outcome != OpenOutcome::Opened && opened.outcome != OpenOutcome::WrongSignature) return 1;

  out << "frames: " << header.Count << '\n';
  out << "palette: " << (header.Palette.empty() ? "no" : "yes") << '\n';
  for (std::int32_t k = 0; k < header.Count; ++k) {
    // Needs OpenSpr to have filled at least header.Count frames. The number printed is the frame's
    // own field, not k, and the stride is worked out from the width.
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    out << "frame " << f.Number << ": " << f.Width << 'x' << f.Height << " packed " << f.PackedSize << " stride "
        << RowStride(f.Width) << '\n';
  }
  // A wrong signature opens as an empty sprite, shown as such, but the file is not one.
  return opened.outcome == OpenOutcome::Opened ? 0 : 1;
}

// Leaves out the braces so that a caller can put its own fields in front. The values are numbers
// and booleans, so nothing here needs escaping. A sprite without frames or palette gives "frames":
// 0, "palette": false, "frame_list": [].
std::string InfoJsonFields(const SprHeader& header, const SprFrames& frames) {
  // Plain string appends: the web module links this, and a string stream would bring the whole
  // of the C++ locale machinery into it.
  const auto number = [](std::int64_t n) { return std::to_string(n); };
  std::string out = "\"frames\": " + number(header.Count) +
                    ", \"palette\": " + (header.Palette.empty() ? "false" : "true") + ", \"frame_list\": [";
  for (std::int32_t k = 0; k < header.Count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    out += (k == 0 ? "" : ", ");
    out += "{\"number\": " + number(f.Number) + ", \"width\": " + number(f.Width) + ", \"height\": " +
           number(f.Height) + ", \"packed\": " + number(f.PackedSize) + ", \"stride\": " + number(RowStride(f.Width)) +
           "}";
  }
  return out + "]";
}

// Inputs that were never found come first, then the files in list order. The code only goes from 0
// to 1, so a good file after a bad one does not reset it.
int PrintSpriteInfoMany(const InputList& inputs, std::ostream& out, std::ostream& err, std::uint64_t maxDecoded) {
  int code = 0;
  for (const InputProblem& p : inputs.problems) {
    err << FailureLine(p.path, p.why) << '\n';
    code = 1;
  }
  bool first = true;
  for (const InputFile& input : inputs.files) {
    // The heading is written before the file is opened, so a file that fails still has one on
    // `out`.
    out << (first ? "" : "\n") << cli::TerminalSafe(input.path) << ":\n";
    first = false;
    if (PrintSpriteInfo(input.path, out, err, maxDecoded) != 0) code = 1;
  }
  return code;
}

int PrintSpriteInfoJson(const InputList& inputs, std::ostream& out, std::ostream& err, std::uint64_t maxDecoded) {
  int code = 0;
  // Each failure goes out twice: as an object on `out`, so a script gets a line for every input,
  // and as a failure line on `err`.
  const auto fail = [&](const std::string& path, const std::string& why) {
    out << "{\"path\": " << JsonString(path) << ", \"error\": " << JsonString(why) << "}\n";
    err << FailureLine(path, why) << '\n';
    code = 1;
  };
  for (const InputProblem& p : inputs.problems) fail(p.path, p.why);
  for (const InputFile& input : inputs.files) {
    // Fresh for each input, so nothing of the sprite before can show.
    SprHeader header;
    SprFrames frames;
    const OpenResult opened = OpenSpr(input.path, header, frames, OpenLimits{maxDecoded});
    // Unlike the text form, a wrong signature gives only the error object, with no facts.
    if (opened.outcome != OpenOutcome::Opened) {
      fail(input.path, opened.reason);
      continue;
    }
    out << "{\"path\": " << JsonString(input.path) << ", " << InfoJsonFields(header, frames) << "}\n";
  }
  return code;
}

}  // namespace pellmire::converter
