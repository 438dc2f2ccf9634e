#include "app/converter_open.h"

#include <ostream>

namespace pellmire::app {

InputOutcome OpenInput(const std::string& path, SprHeader& header, SprFrames& frames, std::ostream& err) {
  bool warned = false;
  const auto warn = [&](const Warning& w) {
    warned = true;
    err << w.text << '\n';
  };
  if (OpenSpr(path, header, frames, warn) != OpenOutcome::Opened) return InputOutcome::Unreadable;
  return warned ? InputOutcome::WrongSignature : InputOutcome::Sprite;
}

InputOutcome OpenInputQuietly(const std::string& path, SprHeader& header, SprFrames& frames, std::string& why) {
  bool warned = false;
  const auto warn = [&](const Warning& w) {
    warned = true;
    // The reader's text is the fixed open error, then (for damage) the reason on its own line.
    const std::size_t line = w.text.find('\n');
    why = line == std::string::npos ? "not a sprite file: it does not start with the SPR signature"
                                    : w.text.substr(line + 1);
  };
  const OpenOutcome outcome = OpenSpr(path, header, frames, warn);
  if (outcome == OpenOutcome::NoPath) why = "empty path";
  if (outcome != OpenOutcome::Opened) return InputOutcome::Unreadable;
  return warned ? InputOutcome::WrongSignature : InputOutcome::Sprite;
}

}  // namespace pellmire::app
