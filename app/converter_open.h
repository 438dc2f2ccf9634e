// Opening the converter's input: the reader's warnings go to standard error, or become the one
// reason of a failure line when many inputs are converted.
#pragma once

#include <iosfwd>
#include <string>

#include "sprite/spr_reader.h"

namespace pellmire::app {

enum class InputOutcome {
  Sprite,          // read as a sprite
  WrongSignature,  // opened as an empty sprite after the reader's warning: not a sprite either
  Unreadable,      // empty path or damaged file, warning printed
};

InputOutcome OpenInput(const std::string& path, SprHeader& header, SprFrames& frames, std::ostream& err,
                       const OpenLimits& limits = {});

// The same, with what went wrong in plain words in `why` instead of printed.
InputOutcome OpenInputQuietly(const std::string& path, SprHeader& header, SprFrames& frames, std::string& why,
                              const OpenLimits& limits = {});

}  // namespace pellmire::app
