#include "pack/run_pack.h"

#include <algorithm>
#include <map>
#include <new>
#include <ostream>

#include "export/write_export.h"
#include "pack/decode_input.h"
#include "pack/input_file.h"
#include "pack/pack_command_line.h"
#include "pack/pack_usage.h"
#include "pack/palette_file.h"
#include "parallel/in_order.h"
#include "safefile/replacing_file.h"

#ifndef PELLMIRE_VERSION
#define PELLMIRE_VERSION "unknown"
#endif

namespace pellmire::pack {

namespace {

// One file to decode: an INPUT, or a file of an INPUT folder.
struct FileJob {
  std::string path;
  std::size_t input = 0;
};

struct FileResult {
  bool ok = false;
  DecodeFailure failure;
  std::vector<FrameOutcome> frames;
};

class Run {
 public:
  Run(const PackCommand& cmd, std::ostream& out, std::ostream& err)
      : cmd_(cmd), out_(out), err_(err), budget_(cmd.maxDecoded) {}

  int Go() {
    if (!ListFiles() || !ChoosePalette() || !DecodeAll()) return 1;
    std::vector<PackedSprFrame> frames;
    if (const int code = PickFrames(frames); code != 0) return code;
    if (frames.empty()) return Fail(cmd_.output, "nothing to write: the inputs hold no frames");
    std::string why;
    const auto bytes = AssembleSpr(frames, palette_.file, OpenLimits{cmd_.maxDecoded}, why);
    if (!bytes) return Fail(cmd_.output, why);
    const bool toStdout = cmd_.output == "-";
    const WriteResult written = WriteWholeFile(toStdout ? kStandardOutputTarget : cmd_.output, *bytes);
    if (!written.ok) return Fail(toStdout ? "standard output" : cmd_.output, written.reason);
    if (!cmd_.quiet && !toStdout) out_ << cmd_.output << '\n';
    return 0;
  }

 private:
  // Prints the failure; the exit code 1.
  int Fail(const std::string& path, const std::string& why) {
    err_ << "pellmire-pack: " << path << ": " << why << '\n';
    return 1;
  }
  // The same for a step that has failed: false.
  bool Failed(const std::string& path, const std::string& why) {
    Fail(path, why);
    return false;
  }

  bool ListFiles() {
    for (std::size_t i = 0; i < cmd_.inputs.size(); ++i) {
      const std::string& path = cmd_.inputs[i].path;
      if (!IsFolder(path)) {
        jobs_.push_back({path, i});
        continue;
      }
      std::vector<std::string> files;
      if (const std::string why = ListFolderImages(path, files); !why.empty()) return Failed(path, why);
      for (std::string& f : files) jobs_.push_back({std::move(f), i});
    }
    return true;
  }

  // --palette, or the first input's, which is then decoded once, here.
  bool ChoosePalette() {
    std::string why;
    if (!cmd_.palette.empty()) {
      auto palette = ReadPaletteFile(cmd_.palette, budget_, why);
      if (!palette) return Failed(cmd_.palette, why);
      palette_ = std::move(*palette);
      return true;
    }
    DecodeFailure failure;
    first_ = DecodeFile(jobs_[0].path, {cmd_.composite}, budget_, failure);
    if (!first_) return Failed(failure.path, failure.why);
    auto palette = PaletteOf(*first_, jobs_[0].path, why);
    if (!palette) return Failed(jobs_[0].path, why);
    palette_ = std::move(*palette);
    return true;
  }

  // Every file decoded, mapped and packed, side by side; the first that fails in order is the
  // one reported.
  bool DecodeAll() {
    results_.resize(jobs_.size());
    const auto n = static_cast<std::int32_t>(jobs_.size());
    std::int32_t failed = -1;
    try {
      MakeInOrder(
          n, cmd_.threads,
          [this] {
            return [this](std::int32_t i, Piece& piece) {
              FileResult& r = results_[static_cast<std::size_t>(i)];
              std::optional<DecodedInput> input;
              if (i == 0 && first_) {
                input = std::move(first_);
                first_.reset();
              } else {
                input = DecodeFile(jobs_[static_cast<std::size_t>(i)].path, {cmd_.composite}, budget_, r.failure);
              }
              piece.ok = r.ok = input.has_value();
              // One file (a sheet, a sprite) has its frames packed side by side; many files are.
              if (r.ok)
                r.frames = PackInputFrames(*input, palette_, cmd_.mapping, jobs_.size() == 1 ? cmd_.threads : 1);
            };
          },
          [&failed](std::int32_t i, Piece& piece) {
            if (!piece.ok) failed = i;
            return piece.ok;
          });
    } catch (const std::bad_alloc&) {
      return Failed(cmd_.output, "there is not enough memory to read the inputs");
    }
    if (failed < 0) return true;
    const DecodeFailure& f = results_[static_cast<std::size_t>(failed)].failure;
    return Failed(f.path, f.why);
  }

  // The frames of each input that --frames picks, or all of them; 0, 1 for a picked frame that
  // cannot be packed, 2 for a pick past an input's last frame.
  int PickFrames(std::vector<PackedSprFrame>& frames) {
    std::vector<std::pair<std::size_t, std::size_t>> picks;  // (file, frame in it), in the sprite's order
    for (std::size_t i = 0, job = 0; i < cmd_.inputs.size(); ++i) {
      // The input's frames: those of its files in order.
      std::vector<std::pair<std::size_t, std::size_t>> own;
      for (; job < jobs_.size() && jobs_[job].input == i; ++job) {
        for (std::size_t k = 0; k < results_[job].frames.size(); ++k) own.emplace_back(job, k);
      }
      std::vector<std::int32_t> picked;
      if (cmd_.inputs[i].frames) {
        const std::string why = pack::PickFrames(*cmd_.inputs[i].frames, static_cast<std::int32_t>(own.size()), picked);
        if (!why.empty()) {
          Fail(cmd_.inputs[i].path, why);
          err_ << kPackTryHelp << '\n';
          return 2;
        }
      } else {
        for (std::size_t k = 0; k < own.size(); ++k) picked.push_back(static_cast<std::int32_t>(k));
      }
      for (const std::int32_t k : picked) picks.push_back(own[static_cast<std::size_t>(k)]);
    }
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> uses;
    for (const auto& pick : picks) ++uses[pick];
    for (const auto& [job, frame] : picks) {
      FrameOutcome& outcome = results_[job].frames[frame];
      if (!outcome.packed) return Fail(jobs_[job].path, outcome.why);
      if (frames.size() > static_cast<std::size_t>(kMaxSprFrames)) break;  // AssembleSpr says why
      // A frame picked once is moved into the sprite, one picked again copied until its last use.
      frames.push_back(--uses[{job, frame}] == 0 ? std::move(*outcome.packed) : *outcome.packed);
    }
    if (!cmd_.quiet) {
      // Each file's pixels --nearest changed, in the frames written, a frame picked twice once.
      std::map<std::size_t, std::uint64_t> changed;
      for (const auto& [pick, count] : uses) changed[pick.first] += results_[pick.first].frames[pick.second].changed;
      for (const auto& [job, n] : changed) {
        if (n == 0) continue;
        err_ << "pellmire-pack: " << jobs_[job].path << ": " << n
             << (n == 1 ? " pixel took the nearest palette colour\n" : " pixels took the nearest palette colours\n");
      }
    }
    return 0;
  }

  const PackCommand& cmd_;
  std::ostream& out_;
  std::ostream& err_;
  DecodeBudget budget_;
  std::vector<FileJob> jobs_;
  PackPalette palette_;
  std::optional<DecodedInput> first_;
  std::vector<FileResult> results_;
};

}  // namespace

int RunPack(const PackCommand& cmd, std::ostream& out, std::ostream& err) { return Run(cmd, out, err).Go(); }

int RunPackCommand(const PackCommand& cmd, std::ostream& out, std::ostream& err) {
  switch (cmd.mode) {
    case PackMode::Help:
      out << PackUsageText();
      return 0;
    case PackMode::Version:
      out << "pellmire-pack " << PELLMIRE_VERSION << '\n';
      return 0;
    case PackMode::Pack:
      return RunPack(cmd, out, err);
  }
  return 2;
}

}  // namespace pellmire::pack
