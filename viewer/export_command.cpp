#include "viewer/export_command.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>

#include "export/export_forms.h"
#include "export/write_export.h"
#include "safefile/write_result.h"
#include "viewer/messages.h"
#include "viewer/replace_question.h"

namespace pellmire {

namespace {

// False when numbered files of a batch entry exist and the user does not want them replaced.
bool AgreesToReplace(ExportHost& host, const FileDialogAnswer& answer, std::int32_t count) {
  const ExportFormInfo* entry = DialogEntry(answer.FilterIndex);
  if (entry == nullptr || entry->scope != FormScope::EveryFrame) return true;
  const std::vector<std::string> existing = ExistingBatchFiles(answer.FileName, count, entry->extension);
  return existing.empty() || host.AskToReplace(kExportDialogTitle, ReplaceQuestionText(existing, count));
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about inserting into and chaining
// short strings.
std::string Grouped(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace

std::string ProgressText(std::int32_t done, std::int32_t total) {
  std::string text = Grouped(done);
  text.append(" of ").append(Grouped(total));
  return text;
}

std::vector<int> NumberedDialogEntries() {
  std::vector<int> entries;
  for (int i = 1; DialogEntry(i) != nullptr; ++i) {
    if (DialogEntry(i)->scope == FormScope::EveryFrame) entries.push_back(i);
  }
  return entries;
}

void RunExportCommand(ExportHost& host, GifEncoderState& gif) {
  const FileDialogAnswer answer =
      host.ShowSaveDialog(kExportDialogTitle, ExportDialogFilter(), NumberedDialogEntries());
  if (answer.FileName.empty()) return;  // cancelled: nothing changes

  host.BeginBusy();
  host.ExportCount() = host.Header().Count;
  if (!AgreesToReplace(host, answer, host.ExportCount())) {
    host.EndBusy();
    return;
  }

  if (const ExportFormInfo* entry = DialogEntry(answer.FilterIndex)) {
    ExportJob job{entry->form, answer.FileName, host.CurrentFrameNumber(), host.ExportCount()};
    job.threads = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const std::int32_t total = std::max(job.count, 0);
    std::int32_t done = 0;
    // Before each frame of an animation; the events run after the progress is shown, so that it
    // is painted in the same turn.
    const auto beforeFrame = [&] {
      host.ShowProgress(done++, total);
      host.ProcessEvents();
    };
    const auto written = [&](const std::string&) {
      if (entry->scope != FormScope::EveryFrame) return;
      host.ShowProgress(++done, total);
      host.BetweenFiles();
    };
    WriteResult result;
    try {
      result = WriteExport(gif, host.Header(), host.Frames(), job, beforeFrame, written);
    } catch (const std::bad_alloc&) {  // reported like any failed write, never an abort
      result = WriteResult::Failure(answer.FileName, "Not enough memory");
    } catch (const std::exception& e) {
      result = WriteResult::Failure(answer.FileName, e.what());
    }
    if (!result.ok) {
      const Warning message = WriteErrorMessage(result);
      host.ShowWarning(message.title, message.text);
    }
  }

  // Whatever happened, the window ends in its normal state.
  host.EndBusy();
}

}  // namespace pellmire
