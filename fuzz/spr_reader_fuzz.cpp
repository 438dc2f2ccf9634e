// Fuzz target: arbitrary bytes opened as an SPR file.
//
// Every input goes through OpenSpr on a real path and through LoadSpr on the bytes in memory. Both
// must agree with the plain reference reading, a damaged file (or one over the budget of decoded
// bytes) must leave the caller's sprite as it was and say why, and an opened sprite must hold no
// more than its input can describe.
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
  std::string reason;
};

// A damaged file and a wrong signature give a reason; a file that opens gives none.
void CheckReason(const Opened& got, const ReferenceSprite& want) {
  if (want.Outcome == OpenOutcome::Damaged) {
    PELLMIRE_REQUIRE(!got.reason.empty() && got.reason.find('\n') == std::string::npos);
  } else if (want.WrongSignature) {
    PELLMIRE_REQUIRE(got.reason == "not a sprite file: it does not start with the SPR signature");
  } else {
    PELLMIRE_REQUIRE(got.reason.empty());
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
  CheckReason(got, want);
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
  ReferenceSprite want = ReferenceRead(bytes);
  // The ignored header bytes choose a budget, so the fuzzer reaches both sides of it: the
  // default, or 2^0 to 2^23 bytes.
  OpenLimits limits;
  if (size > 7 && (data[7] & 1) != 0) limits.maxDecodedBytes = std::uint64_t{1} << (data[6] % 24);
  bool overBudget = false;
  if (want.Outcome == OpenOutcome::Opened) {
    std::uint64_t cost = 0;
    for (std::size_t k = 0; k + 1 < want.Frames.size(); ++k) {
      const SprFrame& f = want.Frames[k];
      const std::uint64_t grid = static_cast<std::uint64_t>((f.Width + 3) / 4 * 4) * static_cast<std::uint64_t>(f.Height);
      cost += std::max<std::uint64_t>(f.Pixels.size(), grid);
    }
    if (cost > limits.maxDecodedBytes) {
      want = {};
      want.Outcome = OpenOutcome::Damaged;
      overBudget = true;
    }
  }

  file.Assign(data, size);
  Opened fromPath;
  const OpenResult pathResult = OpenSpr(file.Path(), fromPath.header, fromPath.frames, limits);
  fromPath.outcome = pathResult.outcome;
  fromPath.reason = pathResult.reason;
  CheckSprite(fromPath, want);

  Opened fromMemory;
  MemorySprInput in(bytes);
  const OpenResult memoryResult = LoadSpr(in, fromMemory.header, fromMemory.frames, limits);
  fromMemory.outcome = memoryResult.outcome;
  fromMemory.reason = memoryResult.reason;
  CheckSprite(fromMemory, want);
  if (overBudget) {
    const std::string line = "The frames would take ";
    PELLMIRE_REQUIRE(fromPath.reason.compare(0, line.size(), line) == 0);
  }
  PELLMIRE_REQUIRE(fromPath.reason == fromMemory.reason);
  return 0;
}
