/*
 * Records each request, runs WhileOpen, then answers from the front of a queue. The order matters:
 * WhileOpen can already see the request, and an answer it queues still serves the dialog being
 * shown. Each answer is used once.
 */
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

std::optional<int> ScriptedDialogs::AskNumber(const std::string& title, const std::string& label, int value, int min,
                                              int max) {
  numberBoxes_.push_back(title + " | " + label + " | " + std::to_string(value) + " | " + std::to_string(min) + "-" +
                         std::to_string(max));
  if (WhileOpen) WhileOpen();
  // A queued number is returned as it is, not checked against min and max.
  if (numbers_.empty()) return std::nullopt;
  const int n = numbers_.front();
  numbers_.pop_front();
  return n;
}

}  // namespace pellmire
