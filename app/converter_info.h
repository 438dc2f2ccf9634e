// `pellmire-export --info`: what the reader makes of a sprite file, one fact per line.
#pragma once

#include <iosfwd>
#include <string>

namespace pellmire::app {

// Prints "frames: N", "palette: yes|no" and one "frame K: WxH packed P stride S" line per frame.
// Returns the process exit code: 0 when the file was read, 1 on a wrong signature or damage.
int PrintSpriteInfo(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace pellmire::app
