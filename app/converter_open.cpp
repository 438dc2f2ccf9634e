#include "app/converter_open.h"

#include <ostream>

namespace pellmire::app {

InputOutcome OpenInput(const std::string& path, SprHeader& header, SprFrames& frames, std::ostream& err,
                       const OpenLimits& limits) {
  const OpenResult opened = OpenSpr(path, header, frames, limits);
  if (opened.warning) err << opened.warning->text << '\n';
  switch (opened.outcome) {
    case OpenOutcome::Opened: return InputOutcome::Sprite;
    case OpenOutcome::WrongSignature: return InputOutcome::WrongSignature;
    case OpenOutcome::NoPath:
    case OpenOutcome::Damaged: break;
  }
  return InputOutcome::Unreadable;
}

std::string OpenFailureReason(const OpenResult& opened) {
  switch (opened.outcome) {
    case OpenOutcome::Opened:
      return "";
    case OpenOutcome::WrongSignature:
      return "not a sprite file: it does not start with the SPR signature";
    case OpenOutcome::NoPath:
      return "empty path";
    case OpenOutcome::Damaged:
      break;
  }
  // The reader's text is the fixed open error, then the reason on its own line.
  const std::string text = opened.warning ? opened.warning->text : "";
  const std::size_t line = text.find('\n');
  return line == std::string::npos ? "the file cannot be read" : text.substr(line + 1);
}

InputOutcome OpenInputQuietly(const std::string& path, SprHeader& header, SprFrames& frames, std::string& why,
                              const OpenLimits& limits) {
  const OpenResult opened = OpenSpr(path, header, frames, limits);
  switch (opened.outcome) {
    case OpenOutcome::Opened:
      return InputOutcome::Sprite;
    case OpenOutcome::WrongSignature:
      why = "not a sprite file: it does not start with the SPR signature";
      return InputOutcome::WrongSignature;
    case OpenOutcome::NoPath:
      why = "empty path";
      break;
    case OpenOutcome::Damaged: {
      // The reader's text is the fixed open error, then the reason on its own line.
      const std::string text = opened.warning ? opened.warning->text : "";
      const std::size_t line = text.find('\n');
      why = line == std::string::npos ? "the file cannot be read" : text.substr(line + 1);
      break;
    }
  }
  return InputOutcome::Unreadable;
}

}  // namespace pellmire::app
