// The Export command: asks for a target and one of eight export forms, then writes the current
// frame, every frame as numbered files, or all frames as one animated GIF.
//
// The command is plain C++: the main window hands it an ExportHost (its dialog, caption, file
// toolbar, frame counter and sprite), so that it can be driven without any window in tests.
#pragma once

#include <cstdint>
#include <string>

#include "export/export_forms.h"  // ExportForm: the dialog's entries are its forms 1 to 8
#include "sprite/spr_records.h"

namespace pellmire {

class GifEncoderState;

inline constexpr const char* kExportDialogTitle = "Export Spr to...";
// The filter the dialog is given: ExportDialogFilter() makes it from the table of forms.
inline constexpr const char* kExportFilter =
    "Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif|Gif Non Transparent (GIF87a)|*.gif|All - Bitmap |*.bmp|"
    "All - Gif Transparent (GIF89a)|*.gif|All - Gif Non Transparent (GIF87a)|*.gif|All- Gif Animated "
    "Transparent|*.gif|All - Gif Animated Non Transparent|*.gif";

// What the save dialog answered: the full path ("" when cancelled) and the 1-based chosen entry.
struct SaveDialogAnswer {
  std::string FileName;
  int FilterIndex = 0;
};

// What the command needs of the main window.
class ExportHost {
 public:
  virtual ~ExportHost() = default;
  // Modal save dialog; the filter is label|pattern pairs joined by vertical bars.
  virtual SaveDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // File toolbar buttons by 1-based index: 1 Open, 4 Save, 5 Export.
  virtual void SetFileButtonEnabled(int index, bool enabled) = 0;
  // The current frame number K, 1-based, as the status bar holds it.
  virtual int CurrentFrame() const = 0;
  virtual const SprHeader& Header() const = 0;
  virtual SprFrames& Frames() = 0;
  // The window's ExportCount field: set to Header().Count by every export past the dialog.
  virtual std::int32_t& ExportCount() = 0;
  // Lets waiting user-interface events run; called by the animated writer before every frame.
  virtual void ProcessEvents() = 0;
  // A warning message box (exclamation icon, OK button).
  virtual void ShowWarning(const std::string& title, const std::string& text) = 0;
};

// Runs the command once. `gif` is the program's GIF encoder state, shared by every export.
void RunExportCommand(ExportHost& host, GifEncoderState& gif);

}  // namespace pellmire
