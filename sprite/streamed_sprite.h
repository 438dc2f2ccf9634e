// The converter's sprite: the whole file is checked first (every record and its decoded length,
// without keeping pixels), which gives every frame's size before anything is written and
// refuses a damaged file; then each frame is decoded when a writer asks for it and dropped when
// it is done, so a conversion holds about one frame per thread whatever the frame count.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sprite/frame_source.h"
#include "sprite/spr_reader.h"

namespace pellmire {

// The packed bytes a thread must have to size to be worth taking up (default 128 KiB; 0 restores
// it). Tests and fuzzers set it low so that small files are sized on several threads too.
void SetSizingRunBytes(std::uint64_t bytes);

class StreamedSprite final : public FrameSource {
 public:
  // Scans the file, sizing its frames on up to `threads` threads. `result` is what an open
  // reports: Opened, WrongSignature (an empty sprite, with the open error warning) or Damaged
  // (with the warning; nullptr is returned), the same whatever the threads.
  static std::unique_ptr<StreamedSprite> Open(const std::string& path, const OpenLimits& limits, OpenResult& result,
                                              std::int32_t threads = 1);

  const SprHeader& Header() const { return index_.header; }
  const SprIndex& Index() const { return index_; }

  std::int32_t Size() const override { return static_cast<std::int32_t>(index_.frames.size()) + 1; }
  FrameShape Shape(std::int32_t element) const override;
  std::string With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const override;

 private:
  StreamedSprite(std::unique_ptr<SprFile> file, SprIndex index);

  // The file as it was opened and checked; every reader is a duplicate of it, so that the frames
  // come from that file even if another is put at its path meanwhile.
  std::unique_ptr<SprFile> checked_;
  SprIndex index_;
  // Readers, one per thread reading at a time: a reader keeps its read position.
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<SprFile>> idle_;
};

}  // namespace pellmire
