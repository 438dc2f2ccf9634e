#include "tests/viewer/scripted_dialogs.h"

namespace pellmire {

FileDialogAnswer ScriptedDialogs::ShowFile(FileDialogMode mode, const FileDialogRequest& request) {
  fileShows_.push_back({mode, request});
  if (WhileOpen) WhileOpen();
  if (answers_.empty()) return {};
  FileDialogAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedDialogs::ShowMessage(const Message& message) {
  messages_.push_back(message);
  if (WhileOpen) WhileOpen();
}

}  // namespace pellmire
