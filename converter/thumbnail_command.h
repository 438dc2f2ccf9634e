// pellmire-export --thumbnail SIZE INPUT OUTPUT.png: frame 1 as a PNG that fits SIZE x SIZE, for
// file managers (the .thumbnailer entry runs it). Exit code 0 when written, 1 when the input is
// not a sprite with a frame to show or the file cannot be written (nothing is written then); the
// command line's problems, exit code 2, are the parser's.
#pragma once

#include <iosfwd>

#include "converter/command.h"

namespace pellmire::converter {

// Writes the thumbnail of cmd.Input() to cmd.Output() at cmd.thumbnailSize and prints its path.
int RunThumbnail(const ConverterCommand& cmd, std::ostream& out, std::ostream& err);

}  // namespace pellmire::converter
