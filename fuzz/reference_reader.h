// A second, deliberately plain reading of SPR bytes, written the slow and obvious way from the file
// layout: the reader fuzz target compares every result of the real reader with it.
#pragma once

#include <cstdint>
#include <span>

#include "sprite/spr_reader.h"

namespace pellmire::fuzz {

struct ReferenceSprite {
  OpenOutcome Outcome = OpenOutcome::Opened;
  bool WrongSignature = false;
  SprHeader Header;
  SprFrames Frames;
};

ReferenceSprite ReferenceRead(std::span<const std::uint8_t> file);

}  // namespace pellmire::fuzz
