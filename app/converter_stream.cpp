/*
 * Serves the frames of a sprite one at a time instead of holding them all. Open scans the file
 * once into an index, Shape answers from that index alone, and With reads one frame through a file
 * object borrowed from idle_. The mutex guards that list, so concurrent calls to With each use a
 * file object of their own.
 */
#include "app/converter_stream.h"

#include <algorithm>

namespace pellmire::app {

std::unique_ptr<StreamedSprite> StreamedSprite::Open(const std::string& path, const OpenLimits& limits,
                                                     OpenResult& result) {
  std::unique_ptr<SprFile> file = SprFile::Open(path, result);
  if (!file) return nullptr;
  ScanResult scan = ScanSpr(*file, limits);
  result = scan.result;
  // Only damage stops here. Any other scan outcome still yields an object, so callers have to look
  // at result as well as the pointer.
  if (result.outcome == OpenOutcome::Damaged) return nullptr;
  return std::unique_ptr<StreamedSprite>(new StreamedSprite(path, std::move(file), std::move(scan.index)));
}

StreamedSprite::StreamedSprite(std::string path, std::unique_ptr<SprFile> file, SprIndex index)
    : path_(std::move(path)), index_(std::move(index)) {
  idle_.push_back(std::move(file));
}

FrameShape StreamedSprite::Shape(std::int32_t element) const {
  if (element >= static_cast<std::int32_t>(index_.frames.size())) return {};  // the empty record
  const SprIndexEntry& e = index_.frames[static_cast<std::size_t>(element)];
  // The working width of the frame once read (FrameStride): the stored width, widened until
  // Height rows cover the unpacked string.
  std::int64_t stride = e.Width;
  // The division rounds up: 24 unpacked bytes over 4 rows of width 5 give (24 + 3) / 4 = 6, so the
  // stride is 6. A height of 0 skips it and keeps the width.
  if (e.Height > 0) {
    const auto cover = static_cast<std::int64_t>((e.UnpackedBytes + static_cast<std::uint64_t>(e.Height) - 1) /
                                                 static_cast<std::uint64_t>(e.Height));
    stride = std::max<std::int64_t>(stride, cover);
  }
  return {e.Number, e.Width, e.Height, static_cast<std::int32_t>(stride)};
}

std::string StreamedSprite::With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const {
  if (element >= static_cast<std::int32_t>(index_.frames.size())) {
    use(SprFrame{});
    return {};
  }
  std::unique_ptr<SprFile> file;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      file = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  // When every file object is in use another is opened, outside the lock, so the list grows to the
  // largest number of simultaneous reads.
  if (!file) {
    OpenResult failure;
    file = SprFile::Open(path_, failure);
    if (!file) return WhyNotOpened(failure);
  }
  const FrameRead read = ReadIndexedFrame(*file, index_.frames[static_cast<std::size_t>(element)]);
  {
    // The file object goes back before the result is checked, so a failed read does not lose it,
    // and before use runs, so a slow callback does not hold it.
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(file));
  }
  if (!read.ok()) return read.why;
  use(read.frame);
  return {};
}

}  // namespace pellmire::app
