// Fuzz target: arbitrary bytes checked and read as the converter reads them.
//
// The converter never holds the whole sprite: it walks the records, sizes their frames on several
// threads, and decodes each frame when a writer asks for it. Whatever the bytes, the threads and
// how the frames are split among them, that must come out as the whole-sprite open says: the
// same outcome and reason, the same header and shapes, and every frame's pixels.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "parallel/worker_pool.h"
#include "sprite/spr_reader.h"
#include "sprite/streamed_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  using namespace pellmire::fuzz;
  static MemoryFile file;
  static const bool prepared = [] {
    PrepareWorkers(6);
    return true;
  }();
  (void)prepared;

  // The ignored header bytes choose the budget (as for the reader), the threads (1 to 6) and how
  // many packed bytes make a thread's run (1 byte to 2 KiB), so small inputs are split too.
  OpenLimits limits;
  std::int32_t threads = 1;
  if (size > 7) {
    if ((data[7] & 1) != 0) limits.maxDecodedBytes = std::uint64_t{1} << (data[6] % 24);
    threads = 1 + (data[7] >> 1) % 6;
    SetSizingRunBytes(std::uint64_t{1} << ((data[7] >> 4) % 12));
  }

  file.Assign(data, size);
  SprHeader header;
  SprFrames frames;
  const OpenResult whole = OpenSpr(file.Path(), header, frames, limits);

  OpenResult streamed;
  const auto sprite = StreamedSprite::Open(file.Path(), limits, streamed, threads);
  PELLMIRE_REQUIRE(streamed.outcome == whole.outcome);
  if (streamed.reason != whole.reason) {
    std::fprintf(stderr, "streamed: %s\nwhole:    %s\n", streamed.reason.c_str(), whole.reason.c_str());
  }
  PELLMIRE_REQUIRE(streamed.reason == whole.reason);
  if (whole.outcome == OpenOutcome::Damaged) {
    PELLMIRE_REQUIRE(sprite == nullptr);
    return 0;
  }
  PELLMIRE_REQUIRE(sprite != nullptr);
  PELLMIRE_REQUIRE(sprite->Header() == header);
  PELLMIRE_REQUIRE(sprite->Size() == static_cast<std::int32_t>(frames.size()));
  for (std::int32_t k = 0; k < sprite->Size(); ++k) {
    const SprFrame& want = frames[static_cast<std::size_t>(k)];
    const FrameShape got = sprite->Shape(k), shape = ShapeOf(want);
    PELLMIRE_REQUIRE(got.number == shape.number && got.width == shape.width && got.height == shape.height &&
                     got.stride == shape.stride);
    bool used = false;
    const std::string why = sprite->With(k, [&](const SprFrame& frame) {
      used = true;
      PELLMIRE_REQUIRE(frame == want);
    });
    PELLMIRE_REQUIRE(why.empty() && used);
  }
  return 0;
}
