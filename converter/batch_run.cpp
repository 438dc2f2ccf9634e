#include "converter/batch_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <unordered_set>

#include "sprite/streamed_sprite.h"
#include "converter/descriptors.h"
#include "converter/failure_line.h"
#include "converter/out_of_memory.h"
#include "converter/progress.h"
#include "converter/up_to_date.h"
#include "safefile/durable_batch.h"
#include "safefile/file_layer.h"
#include "safefile/output_root.h"
#include "codecs/gif/gif_encoder.h"
#include "export/export_budget.h"
#include "export/export_files.h"
#include "export/write_export.h"
#include "safefile/file_identity.h"
#include "safefile/replacing_file.h"
#include "parallel/worker_pool.h"

namespace pellmire::converter {

namespace {

std::string Failure(const std::string& path, const std::string& why) { return FailureLine(path, why); }

std::string WhyItStopped(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return "Not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

// The output folders this run has made sure of: each is looked up once, not once per input. They
// are made below the output folder one name at a time, never through a link.
class FoldersMade {
 public:
  explicit FoldersMade(OutputRoot& root) : root_(root) {}
  // Creates the folder and those above it as needed; "" or why it could not.
  std::string Make(const std::filesystem::path& folder) {
    const std::string key = folder.string();
    {
      const std::lock_guard lock(mutex_);
      if (made_.count(key) != 0) return {};
    }
    const std::optional<std::string> below = root_.Below(key);
    int fd = -1;
    if (const int e = root_.OpenFolder(below.value_or(std::string()), true, fd); e != 0) return std::strerror(e);
    CurrentFileLayer().Close(fd);
    const std::lock_guard lock(mutex_);
    made_.insert(key);
    return {};
  }

 private:
  OutputRoot& root_;
  std::mutex mutex_;
  std::unordered_set<std::string> made_;
};

// One input to its files: empty on success, else its failure line. `written` gets the path of
// every file it wrote (still waiting for its group's rename, maybe). With --update, an input
// whose files are all up to date writes nothing and sets `upToDate`.
std::string ConvertOne(const InputFile& input, const ConverterCommand& cmd, std::int32_t threads,
                       DurableBatch& batch, FoldersMade& folders, std::vector<std::string>& written, bool& upToDate) {
  const ExportFormInfo& form = FormInfo(cmd.form);
  const std::string path = OutputPathFor(cmd.outDir, input, form);
  // Where the path alone names the files, a run over an unchanged folder never opens a sprite.
  bool compared = false;
  if (cmd.update) {
    ExportJob byPath{cmd.form, path, cmd.frame, 0};
    byPath.maxSheet = cmd.maxSheet;
    if (const auto files = ExportFilesByPath(byPath)) {
      if (UpToDate(input.path, *files)) {
        upToDate = true;
        return {};
      }
      compared = true;
    }
  }
  OpenResult opened;
  const auto sprite = StreamedSprite::Open(input.path, OpenLimits{cmd.maxDecoded}, opened, threads);
  if (!sprite || opened.outcome != OpenOutcome::Opened) return Failure(input.path, opened.reason);
  const SprHeader& header = sprite->Header();
  const FrameSource& frames = *sprite;

  PlannedExport planned = PlanSpriteExport(ExportRequestOf(cmd), header, path);
  if (!planned.why.empty()) return Failure(input.path, planned.why);
  ExportJob& job = planned.job;
  job.threads = threads;
  job.filesOnWorkers = true;
  job.batch = &batch;
  job.input = IdentityOf(input.path);
  if (cmd.update && !compared) {
    std::string why;
    if (UpToDate(input.path, ExportFiles(job, frames, why))) {
      upToDate = true;
      return {};
    }
  }
  // What an option makes (a scaled image, a sheet) is within the same budget as the frames.
  if (const std::string why = MadeBytesProblem(job, frames, cmd.maxDecoded); !why.empty()) return Failure(input.path, why);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (const std::string why = folders.Make(folder); !why.empty()) return Failure(folder.string(), why);

  GifEncoderState gif;  // fresh for every input, as a run of the one-file form would be
  const WriteResult result =
      WriteExport(gif, header, frames, job, {}, [&](const std::string& file) { written.push_back(file); });
  if (!result.ok) return Failure(result.path, result.reason);
  return {};
}

}  // namespace

int RunBatch(const InputList& inputs, const ConverterCommand& cmd, std::ostream& err) {
  const ExportFormInfo& form = FormInfo(cmd.form);
  const std::vector<std::string> collisions = FindCollisions(inputs.files, cmd.outDir, form);
  if (!collisions.empty()) {
    for (const std::string& line : collisions) err << "pellmire-export: " << line << '\n';
    err << "pellmire-export: nothing written\n";
    return 1;
  }

  const auto total = static_cast<std::int64_t>(inputs.files.size() + inputs.problems.size());
  ProgressLine progress(err, total, cmd.progress && total > 1 && !cmd.quiet);
  std::atomic<std::int64_t> failed{0};
  std::atomic<std::int64_t> upToDate{0};
  for (const InputProblem& p : inputs.problems) {
    progress.Message(Failure(p.path, p.why));
    progress.FileDone();
    ++failed;
  }

  // Inputs go to the workers one at a time; the threads left over encode frames inside them.
  const auto n = static_cast<std::int32_t>(inputs.files.size());
  const std::int32_t threads = std::max(1, cmd.threads);
  const std::int32_t workers = std::max(1, std::min(threads, n));
  const std::int32_t inner = std::max(1, threads / workers);
  std::atomic<std::int32_t> next{0};
  // The files wait for one sync per group of files, and are renamed after it; an input is done
  // (counted, its failures printed) once every file it wrote has its name or has failed.
  OutputRoot root(cmd.outDir);
  DurableBatch::Limits limits;
  limits.folders = std::min(limits.folders, ShareOfThisProcess().folders);  // under a low ulimit -n, fewer open
  DurableBatch batch(limits, &root);
  FoldersMade folders(root);
  struct Pending {
    std::atomic<std::size_t> left{0};
    std::atomic<bool> failed{false};
  };
  const auto settled = [&](Pending& p) {
    if (p.left.fetch_sub(1) != 1) return;
    if (p.failed.load()) ++failed;
    progress.FileDone();
  };
  const auto work = [&] {
    for (;;) {
      const std::int32_t i = next.fetch_add(1);
      if (i >= n) return;
      const InputFile& input = inputs.files[static_cast<std::size_t>(i)];
      std::string line;
      std::vector<std::string> written;
      // What stopped this input (out of memory, say): its line is made below, once the memory
      // the input took is given back. The other inputs go on.
      std::exception_ptr thrown;
      bool current = false;
      try {
        line = ConvertOne(input, cmd, inner, batch, folders, written, current);
        if (current) ++upToDate;
      } catch (...) {
        thrown = std::current_exception();
      }
      // Reporting needs a little memory; when even that is not there, the run ends.
      try {
        if (thrown) line = Failure(input.path, WhyItStopped(thrown));
        const auto pending = std::make_shared<Pending>();
        pending->left = written.size() + 1;
        if (!line.empty()) {
          pending->failed = true;
          progress.Message(line);
        }
        for (const std::string& file : written) {
          batch.WhenSettled(file, [&, pending](const WriteResult& r) {
            try {
              if (!r.ok) {
                pending->failed = true;
                // The later numbered files that fail with an earlier one add nothing to its line.
                if (r.reason != DurableBatch::kAfterEarlierFailure) progress.Message(Failure(r.path, r.reason));
              }
            } catch (const std::bad_alloc&) {
              EndForLackOfMemory();
            }
            settled(*pending);
          });
        }
        settled(*pending);
      } catch (const std::bad_alloc&) {
        EndForLackOfMemory();
      }
    }
  };
  // On the process's workers beside this thread; with none to be had, this thread does it all.
  RunBeside(workers - 1, work, work);
  batch.Settle();
  progress.Finish();

  const std::int64_t bad = failed.load();
  const std::int64_t current = upToDate.load();
  const std::int64_t good = total - bad - current;
  if (!cmd.quiet) {
    err << good << (good == 1 ? " file" : " files") << " converted, ";
    if (cmd.update) err << current << " up to date, ";
    err << bad << " failed\n";
  }
  return bad > 0 ? 1 : 0;
}

}  // namespace pellmire::converter
