#include "sprite/streamed_sprite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "parallel/worker_pool.h"

namespace pellmire {

namespace {

// A run is worth a thread from about 128 KiB of packed bytes on (a tenth of a millisecond).
constexpr std::uint64_t kRunBytes = 128 << 10;
std::atomic<std::uint64_t> runBytes{kRunBytes};

// Sizes every walked frame from its packed bytes, the frames split into runs of about equal bytes
// taken up by up to `threads` threads, each reading its own runs through its own reader of the
// file (kept for the frames' reads afterwards). The answers are in frame order, whoever sized them.
std::vector<std::string> SizeFrames(SprIndex& index, SprFile& first, std::int32_t threads,
                                    std::vector<std::unique_ptr<SprFile>>& opened) {
  std::vector<SprIndexEntry>& frames = index.frames;
  std::vector<std::string> whys(frames.size());
  std::uint64_t packed = 0;
  for (const SprIndexEntry& e : frames) packed += static_cast<std::uint64_t>(e.PackedSize) + 6;
  const auto wanted = std::min<std::uint64_t>(packed / runBytes.load() + 1, static_cast<std::uint64_t>(std::max(threads, 1)) * 4);
  std::vector<std::size_t> runStarts{0};
  const std::uint64_t perRun = packed / wanted + 1;
  std::uint64_t inRun = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (inRun >= perRun) {
      runStarts.push_back(k);
      inRun = 0;
    }
    inRun += static_cast<std::uint64_t>(frames[k].PackedSize) + 6;
  }
  runStarts.push_back(frames.size());
  const auto runs = static_cast<std::int32_t>(runStarts.size() - 1);

  std::atomic<std::int32_t> next{0};
  const auto sizeRuns = [&](SprInput& in) {
    for (std::int32_t r = next++; r < runs; r = next++) {
      for (std::size_t k = runStarts[static_cast<std::size_t>(r)]; k < runStarts[static_cast<std::size_t>(r) + 1]; ++k) {
        whys[k] = SizeSprFrame(in, frames[k]);
      }
    }
  };
  std::mutex mutex;
  const auto task = [&] {
    try {
      std::unique_ptr<SprFile> file = first.Duplicate();
      if (!file) return;  // the calling thread sizes what is left
      sizeRuns(*file);    // answers every run it takes up (SizeSprFrame throws nothing)
      const std::lock_guard lock(mutex);
      opened.push_back(std::move(file));
    } catch (const std::bad_alloc&) {  // short of memory before or after its runs: a file less
    }
  };
  RunBeside(std::min(threads, runs) - 1, task, [&] { sizeRuns(first); });
  return whys;
}

}  // namespace

void SetSizingRunBytes(std::uint64_t bytes) { runBytes = bytes > 0 ? bytes : kRunBytes; }

std::unique_ptr<StreamedSprite> StreamedSprite::Open(const std::string& path, const OpenLimits& limits,
                                                     OpenResult& result, std::int32_t threads) {
  std::unique_ptr<SprFile> file = SprFile::Open(path, result);
  if (!file) return nullptr;
  SprWalk walk = WalkSpr(*file);
  std::vector<std::unique_ptr<SprFile>> more;
  std::vector<std::string> whys;
  if (walk.scan.result.outcome == OpenOutcome::Opened) {
    try {
      whys = SizeFrames(walk.scan.index, *file, threads, more);
    } catch (const std::bad_alloc&) {
      whys.assign(1, "There is not enough memory to read the file.");
    }
  }
  ScanResult scan = FinishSprScan(std::move(walk), whys, limits);
  result = scan.result;
  if (result.outcome == OpenOutcome::Damaged) return nullptr;
  auto sprite = std::unique_ptr<StreamedSprite>(new StreamedSprite(std::move(file), std::move(scan.index)));
  for (auto& f : more) sprite->idle_.push_back(std::move(f));
  return sprite;
}

StreamedSprite::StreamedSprite(std::unique_ptr<SprFile> file, SprIndex index)
    : checked_(std::move(file)), index_(std::move(index)) {}

FrameShape StreamedSprite::Shape(std::int32_t element) const {
  if (element >= static_cast<std::int32_t>(index_.frames.size())) return {};  // the empty record
  const SprIndexEntry& e = index_.frames[static_cast<std::size_t>(element)];
  // The working width of the frame once read (FrameStride): the stored width, widened until
  // Height rows cover the unpacked string.
  std::int64_t stride = e.Width;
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
  if (!file) {
    file = checked_->Duplicate();
    if (!file) return std::string("The file could not be read again: ") + std::strerror(errno) + ".";
  }
  const FrameRead read = ReadIndexedFrame(*file, index_.frames[static_cast<std::size_t>(element)]);
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(file));
  }
  if (!read.ok()) return read.why;
  use(read.frame);
  return {};
}

}  // namespace pellmire
