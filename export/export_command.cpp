#include "export/export_command.h"

#include <exception>

#include "export/export_forms.h"
#include "export/replace_question.h"
#include "export/write_result.h"

namespace pellmire {

namespace {

bool IsDialogEntry(int filterIndex) {
  return filterIndex >= static_cast<int>(ExportForm::Bitmap) &&
         filterIndex <= static_cast<int>(ExportForm::AnimatedNonTransparent);
}

// The extension of a batch entry's numbered files; nullptr for the other entries.
const char* BatchExtension(int filterIndex) {
  switch (static_cast<ExportForm>(filterIndex)) {
    case ExportForm::AllBitmap: return ".bmp";
    case ExportForm::AllGifTransparent:
    case ExportForm::AllGifNonTransparent: return ".gif";
    default: return nullptr;
  }
}

// False when numbered files of the batch exist and the user does not want them replaced.
bool AgreesToReplace(ExportHost& host, const SaveDialogAnswer& answer, std::int32_t count) {
  const char* extension = BatchExtension(answer.FilterIndex);
  if (extension == nullptr) return true;
  const std::vector<std::string> existing = ExistingBatchFiles(answer.FileName, count, extension);
  return existing.empty() || host.AskToReplace(kExportDialogTitle, ReplaceQuestionText(existing, count));
}

}  // namespace

void RunExportCommand(ExportHost& host, GifEncoderState& gif) {
  const SaveDialogAnswer answer = host.ShowSaveDialog(kExportDialogTitle, kExportFilter, kNumberedEntries);
  if (answer.FileName.empty()) return;  // cancelled: nothing changes

  host.BeginBusy();
  host.ExportCount() = host.Header().Count;
  if (!AgreesToReplace(host, answer, host.ExportCount())) {
    host.EndBusy();
    return;
  }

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
