// Runs what a pellmire-pack command line asks for.
#pragma once

#include <iosfwd>

#include "pack/pack_command.h"

namespace pellmire::pack {

// Reads every input (folders listed, files decoded on up to cmd.threads threads, each input's
// frames mapped onto the palette and packed), picks the frames --frames asks for, and only when
// all of them are good writes the sprite, safely, to OUTPUT or standard output. Prints the file
// written on `out`, and notes (pixels --nearest changed) and every failure, one line
// "pellmire-pack: PATH: reason" each, on `err`. Returns the exit code: 0, 1 for an input that
// cannot be used or a file that cannot be written, 2 for a --frames past an input's last frame.
int RunPack(const PackCommand& cmd, std::ostream& out, std::ostream& err);

// The same for any mode: --help and --version print on `out`.
int RunPackCommand(const PackCommand& cmd, std::ostream& out, std::ostream& err);

}  // namespace pellmire::pack
