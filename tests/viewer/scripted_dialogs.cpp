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

bool ScriptedDialogs::ShowQuestion(const Message& question) {
  questions_.push_back(question);
  if (WhileOpen) WhileOpen();
  if (replies_.empty()) return true;
  const bool yes = replies_.front();
  replies_.pop_front();
  return yes;
}

}  // namespace pellmire
