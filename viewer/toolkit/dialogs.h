// The one seam for message boxes and the common file dialog. The program shows Qt's own modal
// dialogs (QtDialogs); tests script the answers and read back every message (ScriptedDialogs).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

class QWidget;

namespace pellmire {

// The toolkit's icon codes: 0 none, 32 question, 48 exclamation, 64 information.
enum class MessageIcon : int { None = 0, Question = 32, Warning = 48, Information = 64 };

struct Message {
  std::string Text;
  MessageIcon Icon = MessageIcon::None;
  std::string Title;  // as shown: the application title when the caller gave none
};

struct FileDialogRequest {
  std::string Title;
  std::string Filter;  // "label|pattern|label|pattern..."
  // 1-based entries for which the chosen name itself is never written: choosing an existing file
  // there asks no replace question.
  std::vector<int> entriesNotWritten = {};
  // The folder the dialog starts in; "" for where it was last (or the working folder).
  std::string startFolder = {};
};

// The dialog's FileName and FilterIndex after a show: "" and 0 when the user cancelled.
struct FileDialogAnswer {
  std::string FileName;
  int FilterIndex = 0;  // 1-based entry of the filter
};

enum class FileDialogMode { Open, Save };

class Dialogs {
 public:
  // `appTitle`: what a box shows as its title when it is given none, as every box of the
  // application does.
  explicit Dialogs(std::string appTitle) : appTitle_(std::move(appTitle)) {}
  virtual ~Dialogs() = default;

  // A modal box with one OK button; the event loop keeps running while it is open.
  void MsgBox(const std::string& text, MessageIcon icon, const std::string& title = {});
  // A modal question with Yes and No (No the default); true for Yes.
  bool AskYesNo(const std::string& text, const std::string& title = {});
  virtual FileDialogAnswer ShowFile(FileDialogMode mode, const FileDialogRequest& request) = 0;
  // A small modal box that asks for a whole number from `min` to `max`, offering `value`;
  // nullopt when cancelled.
  virtual std::optional<int> AskNumber(const std::string& title, const std::string& label, int value, int min, int max);

  FileDialogAnswer ShowOpen(const FileDialogRequest& request) { return ShowFile(FileDialogMode::Open, request); }
  FileDialogAnswer ShowSave(const FileDialogRequest& request) { return ShowFile(FileDialogMode::Save, request); }

 protected:
  virtual void ShowMessage(const Message& message) = 0;
  virtual bool ShowQuestion(const Message& question) = 0;

 private:
  std::string appTitle_;
};

// Qt's QMessageBox and QFileDialog, both run with exec() so that timers keep firing behind them.
// Each box takes the keyboard focus when it opens, so that Return and Escape answer it, and gives
// it back to its owner when it closes. The file dialog is Qt's own, showing the filter labels as
// they are given (the patterns still filter).
class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(std::string appTitle, QWidget* owner = nullptr) : Dialogs(std::move(appTitle)), owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  FileDialogAnswer ShowFile(FileDialogMode mode, const FileDialogRequest& request) override;
  std::optional<int> AskNumber(const std::string& title, const std::string& label, int value, int min, int max) override;

 protected:
  void ShowMessage(const Message& message) override;
  bool ShowQuestion(const Message& question) override;

 private:
  void ReturnFocus();

  QWidget* owner_;
  // The common dialog keeps its chosen entry between shows. It is remembered per filter, so that
  // an export offers the form used last time and the one-entry open filter is not confused by it.
  std::map<std::string, int> lastChosen_;
  QString lastFolder_;
};

}  // namespace pellmire
