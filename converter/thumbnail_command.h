// pellmire-export --thumbnail SIZE INPUT OUTPUT.png: frame 1 as a PNG that fits SIZE x SIZE, for
// file managers (the .thumbnailer entry runs it). Exit code 0 when written, 1 when the input is
// not a sprite with a frame to show or the file cannot be written (nothing is written then), 2
// on bad arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pellmire::converter {

// `args` are the converter's arguments, "--thumbnail" first.
int RunThumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pellmire::converter
