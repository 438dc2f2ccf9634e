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

}  // namespace pellmire::app
