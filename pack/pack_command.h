// What one run of pellmire-pack does, as its command line asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/frame_list.h"
#include "pack/frame_packing.h"
#include "sprite/spr_reader.h"

namespace pellmire::pack {

enum class PackMode {
  Help,     // --help, -h
  Version,  // --version
  Pack,     // OUTPUT.spr INPUT...
};

struct PackInput {
  std::string path;                 // a file or a folder
  std::optional<FrameList> frames;  // --frames after it: the frames it gives, in that order
};

struct PackCommand {
  PackMode mode = PackMode::Help;
  std::string output;  // "-": standard output
  std::vector<PackInput> inputs;
  std::string palette;                            // --palette FILE; empty: the first input's
  MapOptions mapping;                             // --remap, --nearest
  bool composite = false;                         // --composite
  bool quiet = false;                             // -q: print only errors
  std::int32_t threads = 0;                       // -j; 0 until the program puts the CPUs available there
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // --max-decoded
};

}  // namespace pellmire::pack
