// The Export command: asks for a target and one of eight export forms, then writes the current
// frame, every frame as numbered files, or all frames as one animated GIF.
//
// The command needs no window: the main window is its ExportHost (its dialog, its busy state, its
// frame counter and sprite), so that tests drive it through a fake host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_forms.h"  // ExportForm: the dialog's entries are its forms 1 to 8
#include "sprite/spr_records.h"
#include "viewer/toolkit/dialogs.h"  // FileDialogAnswer: the chosen path ("" when cancelled) and entry

namespace pellmire {

class GifEncoderState;

inline constexpr const char* kExportDialogTitle = "Export Spr to...";
// The filter the dialog is given: ExportDialogFilter() makes it from the table of forms.
inline constexpr const char* kExportFilter =
    "Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif|Gif Non Transparent (GIF87a)|*.gif|All - Bitmap |*.bmp|"
    "All - Gif Transparent (GIF89a)|*.gif|All - Gif Non Transparent (GIF87a)|*.gif|All- Gif Animated "
    "Transparent|*.gif|All - Gif Animated Non Transparent|*.gif";

// What the command needs of the main window.
class ExportHost {
 public:
  virtual ~ExportHost() = default;
  // Modal save dialog; the filter is label|pattern pairs joined by vertical bars. For the entries
  // in `entriesNotWritten` (1-based) the chosen name itself is never written, so the dialog does
  // not ask to replace it.
  virtual FileDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter,
                                          const std::vector<int>& entriesNotWritten) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskToReplace(const std::string& title, const std::string& text) = 0;
  // The window's busy state while the files are written, and its normal state afterwards (the
  // window's caption and its Open, Save and Export buttons).
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // The current frame number K, 1-based, as the status bar holds it.
  virtual int CurrentFrameNumber() const = 0;
  virtual const SprHeader& Header() const = 0;
  virtual SprFrames& Frames() = 0;
  // The window's ExportCount field: set to Header().Count by every export past the dialog.
  virtual std::int32_t& ExportCount() = 0;
  // Lets waiting user-interface events run; called by the animated writer before every frame.
  virtual void ProcessEvents() = 0;
  // How far the writing is: `done` of `total` frames of an animation (before each frame) or
  // numbered files of a batch (after each file). The window shows it once the export has run a
  // while; by default nothing.
  virtual void ShowProgress(std::int32_t /*done*/, std::int32_t /*total*/) {}
  // Between two numbered files of a batch: the window lets waiting events run there, so that it
  // repaints and plays on; by default nothing.
  virtual void BetweenFiles() {}
  // A warning message box (exclamation icon, OK button).
  virtual void ShowWarning(const std::string& title, const std::string& text) = 0;
};

// Progress as the window shows it: "812 of 2,000" (thousands grouped by commas).
std::string ProgressText(std::int32_t done, std::int32_t total);

// The dialog's entries that write numbered files named from the chosen one, never the chosen name
// itself (1-based).
std::vector<int> NumberedDialogEntries();

// Runs the command once. Before a batch replaces numbered files that exist, one question lists
// them; No writes nothing. `gif` is the program's GIF encoder state, shared by every export.
void RunExportCommand(ExportHost& host, GifEncoderState& gif);

}  // namespace pellmire
