// `pellmire-export --info`: what the reader makes of a sprite file, one fact per line, or with
// --json one JSON object a line per input for scripts.
#pragma once

#include <iosfwd>
#include <string>

#include "converter/inputs.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

// Prints "frames: N", "palette: yes|no" and one "frame K: WxH packed P stride S" line per frame.
// Returns the process exit code: 0 when the file was read, 1 on a wrong signature or damage.
// `shownAs`, when given, names the file in the failure line instead of `path` (standard input).
int PrintSpriteInfo(const std::string& path, std::ostream& out, std::ostream& err,
                    std::uint64_t maxDecoded = kDefaultMaxDecoded, const std::string& shownAs = {});

// Several inputs (files, folders searched, lists): each file's facts as above below a "PATH:"
// line, a blank line between them, as ls and head head the lists of several. The inputs that
// cannot be read are failure lines on `err`. Exit code 1 when any input failed.
int PrintSpriteInfoMany(const InputList& inputs, std::ostream& out, std::ostream& err,
                        std::uint64_t maxDecoded = kDefaultMaxDecoded);

// One line per input: {"path": P, "frames": N, "palette": true|false, "frame_list": [{"number",
// "width", "height", "packed", "stride"}, ...]}, or {"path": P, "error": WHY} for an input that
// cannot be read (whose failure line also goes to `err`). Exit code 1 when any input failed.
// What such a line says of a sprite that was read, between the path and the closing brace:
// "frames": N, "palette": ..., "frame_list": [...] (the web module's info is this object).
std::string InfoJsonFields(const SprHeader& header, const SprFrames& frames);

int PrintSpriteInfoJson(const InputList& inputs, std::ostream& out, std::ostream& err,
                        std::uint64_t maxDecoded = kDefaultMaxDecoded);

}  // namespace pellmire::converter
