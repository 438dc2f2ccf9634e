/*
 * Lets the export command work on the main window through a narrow interface. Apart from event
 * processing, each call goes straight to the window held by reference, so that window must outlive
 * the host.
 */
#include "viewer/spr_export_host.h"

#include <QCoreApplication>

#include "viewer/main_window.h"

namespace pellmire {

SaveDialogAnswer SprExportHost::ShowSaveDialog(const std::string& title, const std::string& filter) {
  // Only title and filter are given, so replacing an existing file is confirmed for each entry.
  // Cancelling yields "" and 0.
  const FileDialogAnswer answer = window_.Dialog().ShowSave({title, filter});
  return {answer.FileName, answer.FilterIndex};
}

void SprExportHost::SetCaption(const std::string& caption) { window_.setWindowTitle(QString::fromStdString(caption)); }

void SprExportHost::SetFileButtonEnabled(int index, bool enabled) { window_.SprBar().SetButtonEnabled(index, enabled); }

int SprExportHost::CurrentFrame() const { return static_cast<int>(window_.CurrentFrame()); }

const SprHeader& SprExportHost::Header() const { return window_.Header(); }

SprFrames& SprExportHost::Frames() { return window_.Frames(); }

std::int32_t& SprExportHost::ExportCount() { return window_.ExportCount(); }

// Handlers of pending events run inside this call, between two steps of the caller.
void SprExportHost::ProcessEvents() { QCoreApplication::processEvents(); }

void SprExportHost::ShowWarning(const std::string& title, const std::string& text) {
  window_.Dialog().MsgBox(text, MessageIcon::Warning, title);
}

}  // namespace pellmire
