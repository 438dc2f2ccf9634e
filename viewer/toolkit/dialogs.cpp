/*
 * Runs the modal boxes and the file dialog and turns their outcome into plain values. The base
 * class fills in a missing title and passes a finished message to the virtual show methods, so a
 * subclass never has to deal with the default title. The Qt versions build each dialog on the
 * stack, block in exec(), give the focus back to the owner and then report the result. The last
 * folder and the last entry per filter carry over from one file dialog to the next, and change
 * only when a dialog is accepted.
 */
#include "viewer/toolkit/dialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "viewer/toolkit/file_filter.h"

namespace pellmire {

namespace {

// A save dialog that asks before replacing the chosen file only for entries that write it.
class SaveAsDialog final : public QFileDialog {
 public:
  SaveAsDialog(QWidget* owner, const QString& title, const QString& folder, std::vector<int> entriesNotWritten)
      : QFileDialog(owner, title, folder), entriesNotWritten_(std::move(entriesNotWritten)) {}

  // The chosen entry, 1-based (0 when none). Read from the entry list itself: with the patterns
  // hidden, the selected filter's text is the label alone.
  int ChosenEntry() const {
    // The combo box is looked up by the object name Qt gives it in its own dialog, which is why
    // ShowFile turns the native one off. With nothing selected, currentIndex() is -1 and the
    // result 0; the fallback gives 0 the same way when indexOf finds nothing.
    if (const auto* combo = findChild<QComboBox*>("fileTypeCombo")) return combo->currentIndex() + 1;
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
  }

  void accept() override {
    const int entry = ChosenEntry();
    const bool notWritten = std::find(entriesNotWritten_.begin(), entriesNotWritten_.end(), entry) != entriesNotWritten_.end();
    // Must come before the base accept(), which asks the replace question. The option is set or
    // cleared on each attempt, because the user may decline the question, pick another entry and
    // accept again.
    setOption(QFileDialog::DontConfirmOverwrite, notWritten);
    QFileDialog::accept();
  }

 private:
  std::vector<int> entriesNotWritten_;
};

// Once the box is up, it becomes the active window and its default button takes the focus.
void FocusWhenShown(QMessageBox& box) {
  // exec() blocks, so the work is queued before it and runs once the box's event loop turns.
  // Passing the box as context drops the call if the box is destroyed first, which keeps the
  // captured reference valid.
  QTimer::singleShot(0, &box, [&box] {
    box.activateWindow();
    if (QAbstractButton* button = box.defaultButton()) button->setFocus(Qt::ActiveWindowFocusReason);
  });
}

}  // namespace

bool Dialogs::AskYesNo(const std::string& text, const std::string& title) {
  return ShowQuestion({text, MessageIcon::Question, title.empty() ? appTitle_ : title});
}

void Dialogs::MsgBox(const std::string& text, MessageIcon icon, const std::string& title) {
  ShowMessage({text, icon, title.empty() ? appTitle_ : title});
}

FileDialogAnswer QtDialogs::ShowFile(FileDialogMode mode, const FileDialogRequest& request) {
  const QStringList filters = ToQtNameFilters(ParseFilter(request.Filter));
  const QString folder = request.startFolder.empty() ? lastFolder_ : QString::fromStdString(request.startFolder);
  SaveAsDialog dialog(owner_, QString::fromStdString(request.Title), folder, request.entriesNotWritten);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  // A remembered entry is 1-based and the list 0-based: entry 2 selects filters.at(1). The bounds
  // check keeps at() within the list.
  if (const auto it = lastChosen_.find(request.Filter); it != lastChosen_.end() && it->second >= 1 &&
                                                       it->second <= static_cast<int>(filters.size())) {
    dialog.selectNameFilter(filters.at(it->second - 1));
  }
  if (mode == FileDialogMode::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  const int result = dialog.exec();
  ReturnFocus();
  // Cancelling returns "" and 0 and leaves the remembered folder and entry as they were.
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};

  // An accepted dialog without a recognisable entry counts as the first, since FilterIndex 0 means
  // cancelled to the caller.
  const int entry = std::max(dialog.ChosenEntry(), 1);
  lastChosen_[request.Filter] = entry;
  lastFolder_ = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
  return {dialog.selectedFiles().constFirst().toStdString(), entry};
}

// Shows nothing and answers as if cancelled, so a subclass without a number box need not override
// it.
std::optional<int> Dialogs::AskNumber(const std::string&, const std::string&, int, int, int) { return std::nullopt; }

std::optional<int> QtDialogs::AskNumber(const std::string& title, const std::string& label, int value, int min,
                                        int max) {
  QInputDialog box(owner_);
  box.setWindowTitle(QString::fromStdString(title));
  box.setLabelText(QString::fromStdString(label));
  box.setInputMode(QInputDialog::IntInput);
  // The range goes in before the value, because a value is clamped to the range in force when it
  // is set.
  box.setIntRange(min, max);
  box.setIntValue(value);
  const bool ok = box.exec() == QDialog::Accepted;
  ReturnFocus();
  if (!ok) return std::nullopt;
  return box.intValue();
}

void QtDialogs::ShowMessage(const Message& message) {
  QMessageBox box(owner_);
  box.setWindowTitle(QString::fromStdString(message.Title));
  box.setText(QString::fromStdString(message.Text));
  switch (message.Icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  // Escape or closing the window ends the box just as OK does.
  box.setEscapeButton(QMessageBox::Ok);
  FocusWhenShown(box);
  box.exec();
  ReturnFocus();
}

bool QtDialogs::ShowQuestion(const Message& question) {
  QMessageBox box(owner_);
  box.setWindowTitle(QString::fromStdString(question.Title));
  box.setText(QString::fromStdString(question.Text));
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  // No is both the default and the escape button, so Return, Escape and closing the window all
  // give false until the user moves to Yes.
  box.setEscapeButton(QMessageBox::No);
  FocusWhenShown(box);
  const bool yes = box.exec() == QMessageBox::Yes;
  ReturnFocus();
  return yes;
}

void QtDialogs::ReturnFocus() {
  // Without a visible owner there is no window to activate, so the focus stays where the system
  // puts it.
  if (owner_ == nullptr || !owner_->isVisible()) return;
  owner_->activateWindow();
  owner_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace pellmire
