// Fuzz target: arbitrary bytes opened as an SPR file.
//
// Every input goes through OpenSpr on a real path and through LoadSpr on the bytes in memory. Both
// must agree with the plain reference reading, a damaged file must leave the caller's sprite as it
// was and say why, and an opened sprite must hold no more than its input can describe.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "fuzz/reference_reader.h"
#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"

namespace pellmire::fuzz {
namespace {

// What the caller held before the open: it must survive a damaged file untouched.
const SprHeader kBeforeHeader{2, Bytes(1024, 0x11)};
const SprFrames kBeforeFrames{SprFrame{3, 1, 2, 1, {7, 7, 7, 0}}, SprFrame{}, SprFrame{}};

struct Opened {
  OpenOutcome outcome;
  SprHeader header = kBeforeHeader;
  SprFrames frames = kBeforeFrames;
  std::vector<Warning> warnings;
};

void CheckWarnings(const Opened& got, const ReferenceSprite& want) {
  if (want.Outcome == OpenOutcome::Damaged) {
    PELLMIRE_REQUIRE(got.warnings.size() == 1);
    const Warning& w = got.warnings[0];
    const std::string first = std::string(kOpenErrorText) + "\n";
    PELLMIRE_REQUIRE(w.title == kOpenErrorTitle);
    PELLMIRE_REQUIRE(w.text.size() > first.size() && w.text.compare(0, first.size(), first) == 0);
  } else if (want.WrongSignature) {
    PELLMIRE_REQUIRE(got.warnings.size() == 1);
    PELLMIRE_REQUIRE(got.warnings[0].title == kOpenErrorTitle && got.warnings[0].text == kOpenErrorText);
  } else {
    PELLMIRE_REQUIRE(got.warnings.empty());
  }
}

void DescribeDifference(std::size_t k, const SprFrame& got, const SprFrame& want) {
  std::fprintf(stderr, "element %zu: reader %dx%d packed %d number %d, %zu pixel bytes; reference %dx%d packed %d number %d, %zu\n",
               k, got.Width, got.Height, got.PackedSize, got.Number, got.Pixels.size(), want.Width, want.Height,
               want.PackedSize, want.Number, want.Pixels.size());
  for (std::size_t i = 0; i < std::min(got.Pixels.size(), want.Pixels.size()); ++i) {
    if (got.Pixels[i] != want.Pixels[i]) {
      std::fprintf(stderr, "first different pixel byte at %zu: %d against %d\n", i, got.Pixels[i], want.Pixels[i]);
      break;
    }
  }
}

void CheckSprite(const Opened& got, const ReferenceSprite& want) {
  PELLMIRE_REQUIRE(got.outcome == want.Outcome);
  CheckWarnings(got, want);
  if (want.Outcome == OpenOutcome::Damaged) {
    PELLMIRE_REQUIRE(got.header == kBeforeHeader);
    PELLMIRE_REQUIRE(got.frames == kBeforeFrames);
    return;
  }
  PELLMIRE_REQUIRE(got.header == want.Header);
  PELLMIRE_REQUIRE(got.frames.size() == want.Frames.size());
  for (std::size_t k = 0; k < got.frames.size(); ++k) {
    const SprFrame& f = got.frames[k];
    if (!(f == want.Frames[k])) DescribeDifference(k, f, want.Frames[k]);
    PELLMIRE_REQUIRE(f == want.Frames[k]);
    // A packed byte decodes to at most 255 / 2 pixels and a row's padding at most triples it,
    // so the pixels an open holds grow with the file, whatever the sizes claim.
    PELLMIRE_REQUIRE(f.Pixels.size() <= 512u * static_cast<std::size_t>(f.PackedSize) +
                                            static_cast<std::size_t>(RowStride(f.Width)));
  }
}

}  // namespace
}  // namespace pellmire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  using namespace pellmire::fuzz;
  static MemoryFile file;

  const std::span<const std::uint8_t> bytes(data, size);
  const ReferenceSprite want = ReferenceRead(bytes);

  file.Assign(data, size);
  Opened fromPath;
  const OpenResult pathResult = OpenSpr(file.Path(), fromPath.header, fromPath.frames);
  fromPath.outcome = pathResult.outcome;
  if (pathResult.warning) fromPath.warnings.push_back(*pathResult.warning);
  CheckSprite(fromPath, want);

  Opened fromMemory;
  MemorySprInput in(bytes);
  const OpenResult memoryResult = LoadSpr(in, fromMemory.header, fromMemory.frames);
  fromMemory.outcome = memoryResult.outcome;
  if (memoryResult.warning) fromMemory.warnings.push_back(*memoryResult.warning);
  CheckSprite(fromMemory, want);
  for (std::size_t i = 0; i < fromPath.warnings.size(); ++i) {
    PELLMIRE_REQUIRE(fromPath.warnings[i].text == fromMemory.warnings[i].text);
  }
  return 0;
}
