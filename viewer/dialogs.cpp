/*
 * Shows file dialogs and message boxes with Qt and turns the answers into plain strings and
 * numbers. ShowFile remembers the last folder and the last chosen name filter between calls and
 * starts the next dialog from them. MsgBox only fills in a title and hands over to ShowMessage,
 * and both kinds of box block until the user closes them.
 */
#include "viewer/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "viewer/app_texts.h"
#include "viewer/file_filter.h"

namespace pellmire {

void Dialogs::MsgBox(const std::string& text, MessageIcon icon, const std::string& title) {
  ShowMessage({text, icon, title.empty() ? std::string(kAppTitle) : title});
}

FileDialogAnswer QtDialogs::ShowFile(FileDialogMode mode, const FileDialogRequest& request) {
  const QStringList filters = ToQtNameFilters(ParseFilter(request.Filter));
  QFileDialog dialog(owner_, QString::fromStdString(request.Title), lastFolder_);
  dialog.setNameFilters(filters);
  // The memory is keyed by the whole filter text, so each different filter string keeps its own
  // last choice.
  if (const auto it = lastChosen_.find(request.Filter); it != lastChosen_.end()) dialog.selectNameFilter(it->second);
  if (mode == FileDialogMode::Open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  // Cancelling leaves before the folder and filter are stored, so the remembered values stay as
  // they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};

  const QString chosen = dialog.selectedNameFilter();
  lastChosen_[request.Filter] = chosen;
  lastFolder_ = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
  // The answer counts filters from 1: the third has index 2 and is returned as 3. A name not found
  // in the list gives 1.
  const auto index = filters.indexOf(chosen);
  return {dialog.selectedFiles().constFirst().toStdString(), index < 0 ? 1 : static_cast<int>(index) + 1};
}

void QtDialogs::ShowMessage(const Message& message) {
  QMessageBox box(owner_);
  box.setWindowTitle(QString::fromStdString(message.Title));
  box.setText(QString::fromStdString(message.Text));
  switch (message.Icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace pellmire
