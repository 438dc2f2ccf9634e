#include "export/export_command.h"

#include <exception>

#include "export/export_forms.h"
#include "export/write_result.h"

namespace pellmire {

namespace {

bool IsDialogEntry(int filterIndex) {
  return filterIndex >= static_cast<int>(ExportForm::Bitmap) &&
         filterIndex <= static_cast<int>(ExportForm::AnimatedNonTransparent);
}

}  // namespace

void RunExportCommand(ExportHost& host, GifEncoderState& gif) {
  const SaveDialogAnswer answer = host.ShowSaveDialog(kExportDialogTitle, kExportFilter);
  if (answer.FileName.empty()) return;  // cancelled: nothing changes

  host.BeginBusy();
  host.ExportCount() = host.Header().Count;

  if (IsDialogEntry(answer.FilterIndex)) {
    const ExportJob job{static_cast<ExportForm>(answer.FilterIndex), answer.FileName, host.CurrentFrameNumber(),
                        host.ExportCount()};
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
  host.EndBusy();
}

}  // namespace pellmire
