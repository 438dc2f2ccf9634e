#include "export/export_command.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "export/export_forms.h"
#include "export/write_result.h"

namespace pellmire {

namespace {

constexpr const char* kBusyCaption = "Pellmire - Viewer Spr - Writting";
constexpr const char* kIdleCaption = "Pellmire - Viewer Spr";
constexpr int kOpenButton = 1;
constexpr int kSaveButton = 4;
constexpr int kExportButton = 5;

}  // namespace

void RunExportCommand(ExportHost& host, GifEncoderState& gif) {
  const SaveDialogAnswer answer = host.ShowSaveDialog(kExportDialogTitle, ExportDialogFilter());
  if (answer.FileName.empty()) return;  // cancelled: nothing changes

  host.SetCaption(kBusyCaption);
  host.SetFileButtonEnabled(kOpenButton, false);
  host.SetFileButtonEnabled(kSaveButton, false);
  host.SetFileButtonEnabled(kExportButton, false);
  host.ExportCount() = host.Header().Count;

  if (const ExportFormInfo* entry = DialogEntry(answer.FilterIndex)) {
    ExportJob job{entry->form, answer.FileName, host.CurrentFrame(), host.ExportCount()};
    job.threads = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    WriteResult result;
    try {
      result = WriteExport(gif, host.Header(), host.Frames(), job, [&host] { host.ProcessEvents(); }, {});
    } catch (const std::exception& e) {  // out of memory, say: reported like any failed write
      result = WriteResult::Failure(answer.FileName, e.what());
    }
    if (!result.ok) {
      const Warning message = WriteErrorMessage(result);
      host.ShowWarning(message.title, message.text);
    }
  }

  // Whatever happened, the window ends in its normal state.
  host.SetCaption(kIdleCaption);
  host.SetFileButtonEnabled(kOpenButton, true);
  host.SetFileButtonEnabled(kSaveButton, true);
  host.SetFileButtonEnabled(kExportButton, true);
}

}  // namespace pellmire
