// Dialogs that answer from a script and record what was shown, for the widget tests.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/app_texts.h"
#include "viewer/toolkit/dialogs.h"

namespace pellmire {

class ScriptedDialogs final : public Dialogs {
 public:
  ScriptedDialogs() : Dialogs(kAppTitle) {}
  struct FileShow {
    FileDialogMode mode;
    FileDialogRequest request;
  };

  // The next file dialog answers with this path and entry; an empty queue answers as a cancel.
  void Answer(const std::string& path, int filterIndex = 1) { answers_.push_back({path, filterIndex}); }
  void Cancel() { answers_.push_back({}); }
  // The next question answers Yes (true) or No; an empty queue answers Yes.
  void Reply(bool yes) { replies_.push_back(yes); }
  // The next number box answers with this number; an empty queue answers as a cancel.
  void AnswerNumber(int n) { numbers_.push_back(n); }

  // Runs while a dialog or box is "open", as the user's event loop would (timer ticks, clicks).
  std::function<void()> WhileOpen;

  const std::vector<Message>& Messages() const { return messages_; }
  const std::vector<FileShow>& FileShows() const { return fileShows_; }
  // Questions are kept apart from the messages (boxes with one OK button).
  const std::vector<Message>& Questions() const { return questions_; }
  // Each number box as "title | label | offered value | min-max".
  const std::vector<std::string>& NumberBoxes() const { return numberBoxes_; }
  void Clear() {
    messages_.clear();
    fileShows_.clear();
    questions_.clear();
    numberBoxes_.clear();
  }

  FileDialogAnswer ShowFile(FileDialogMode mode, const FileDialogRequest& request) override;
  std::optional<int> AskNumber(const std::string& title, const std::string& label, int value, int min, int max) override;

 protected:
  void ShowMessage(const Message& message) override;
  bool ShowQuestion(const Message& question) override;

 private:
  std::deque<FileDialogAnswer> answers_;
  std::vector<Message> messages_;
  std::vector<FileShow> fileShows_;
  std::deque<bool> replies_;
  std::vector<Message> questions_;
  std::deque<int> numbers_;
  std::vector<std::string> numberBoxes_;
};

}  // namespace pellmire
