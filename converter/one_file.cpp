#include "converter/one_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <ostream>

#include "converter/failure_line.h"
#include "converter/standard_input.h"
#include "converter/up_to_date.h"
#include "sprite/streamed_sprite.h"
#include "safefile/durable_batch.h"
#include "codecs/gif/gif_encoder.h"
#include "export/export_budget.h"
#include "export/export_files.h"
#include "export/write_export.h"
#include "safefile/file_identity.h"
#include "safefile/replacing_file.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

int RunExport(const ConverterCommand& cmd, std::ostream& out, std::ostream& err) {
  const std::int32_t threads = std::max(1, cmd.threads);
  const std::string& input = cmd.Input();
  const std::string& output = cmd.Output();
  // --update: nothing to do when the files are there and not older than the input.
  bool compared = false;
  if (cmd.update) {
    ExportJob byPath{cmd.form, output, cmd.frame, 0};
    byPath.maxSheet = cmd.maxSheet;
    if (const auto files = ExportFilesByPath(byPath)) {
      if (UpToDate(input, *files)) return 0;
      compared = true;
    }
  }
  // "-": standard input, read from a copy; the file on it, if it is one, is never an output.
  std::string readFrom = input;
  std::optional<FileIdentity> inputIdentity;
  if (input == kStandardInputName) {
    std::string why;
    const std::optional<StandardInput> copy = CopyStandardInput(why);
    if (!copy) {
      err << FailureLine(input, why) << '\n';
      return 1;
    }
    readFrom = copy->path;
    inputIdentity = copy->identity;
  } else {
    inputIdentity = IdentityOf(input);
  }
  OpenResult opened;
  const auto sprite = StreamedSprite::Open(readFrom, OpenLimits{cmd.maxDecoded}, opened, threads);
  if (!sprite || opened.outcome != OpenOutcome::Opened) {
    err << FailureLine(input, opened.reason) << '\n';
    return 1;
  }
  const SprHeader& header = sprite->Header();
  const FrameSource& frames = *sprite;

  const ExportFormInfo& form = FormInfo(cmd.form);
  if (form.scope == FormScope::OneFrame && cmd.frame > header.Count) {
    err << "pellmire-export: there is no frame " << cmd.frame << ": the sprite has " << header.Count
        << (header.Count == 1 ? " frame\n" : " frames\n");
    return 2;
  }
  GifEncoderState gif;
  ExportJob job{cmd.form, output, cmd.frame, header.Count};
  job.png = cmd.png;
  job.compact = cmd.compact;
  job.timing = cmd.timing;
  job.maxSheet = cmd.maxSheet;
  job.threads = threads;
  job.filesOnWorkers = true;
  job.input = inputIdentity;
  if (cmd.update && !compared) {
    std::string why;
    if (UpToDate(input, ExportFiles(job, frames, why))) return 0;
  }
  // What an option makes (a scaled image, a sheet) is within the same budget as the frames.
  if (const std::string why = MadeBytesProblem(job, frames, cmd.maxDecoded); !why.empty()) {
    err << FailureLine(input, why) << '\n';
    return 1;
  }
  // "-" is standard output (the one file of a form that writes one file), written in place as
  // the frames are encoded; the file list then stays off it.
  const bool toStdout = output == "-";
  if (toStdout) job.path = kStandardOutputTarget;
  WriteResult result;
  // A numbered file's path is printed once the file has its name, in frame order; the first
  // file that fails, now or when its group is settled, ends the list and is the one reported.
  WriteResult firstLost = WriteResult::Success(job.path);
  {
    // The numbered files: one sync for a group of files, not one each. A form that writes one
    // file syncs it and its folder itself, before the run reports.
    std::optional<DurableBatch> batch;
    if (form.scope == FormScope::EveryFrame) job.batch = &batch.emplace();
    bool outOfMemory = false;
    try {
      result = WriteExport(gif, header, frames, job, {}, [&](const std::string& path) {
        const auto report = [&, path](const WriteResult& named) {
          if (!firstLost.ok) return;
          if (!named.ok) {
            firstLost = named;
          } else if (!cmd.quiet && !toStdout) {
            out << cli::TerminalSafe(path) << '\n';
          }
        };
        if (batch) {
          batch->WhenSettled(path, report);
        } else {
          report(WriteResult::Success(path));
        }
      });
    } catch (const std::bad_alloc&) {
      // The budget keeps every image small enough; a machine short of memory still gets a
      // reason, made once the memory the export took is given back.
      outOfMemory = true;
    }
    if (outOfMemory) result = WriteResult::Failure(job.path, "Not enough memory");
    if (batch) batch->Settle();
  }
  if (!firstLost.ok) result = firstLost;
  if (!result.ok) {
    err << FailureLine(result.path, result.reason) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace pellmire::converter
