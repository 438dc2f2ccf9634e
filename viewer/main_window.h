// The main window Spr: the file toolbar, the display, the playback toolbar and the status bar.
// It owns the open sprite and the palette window, and runs the Open and Save commands, the
// navigation and playback of the frames, and dispatches the Export command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "viewer/export_command.h"
#include "sprite/spr_records.h"
#include "viewer/toolkit/dialogs.h"
#include "viewer/draw_frame.h"
#include "viewer/toolkit/picture_box.h"
#include "viewer/toolkit/status_bar.h"
#include "viewer/toolkit/timer.h"
#include "viewer/toolkit/toolbar.h"

class QAction;
class QKeyEvent;
class QMenu;

namespace pellmire {

class GifEncoderState;
class SprPal;

// The display's colour until the first Open: red 32, green 89, blue 146.
inline constexpr PlatformColor kDisplayColor = RgbColor(32, 89, 146);
inline constexpr int kFpsInterval = 125;  // ms: 8 frames per second

// File toolbar buttons by index, as the enabling code addresses them.
inline constexpr int kOpenButton = 1;
inline constexpr int kSaveButton = 4;
inline constexpr int kExportButton = 5;
// Playback toolbar buttons that the handlers address by index.
inline constexpr int kPlayButton = 10;
inline constexpr int kPauseButton = 11;
inline constexpr int kLoopButton = 13;

// The window is the Export command's host; every export goes through the program's one GIF
// encoder state, which the window is given when it is made.
class Spr final : public QWidget, public ExportHost {
  Q_OBJECT

 public:
  Spr(Dialogs& dialogs, GifEncoderState& gif, QWidget* parent = nullptr);
  ~Spr() override;

  // The controls, by their names.
  Toolbar& SprBar() { return *sprBar_; }
  Toolbar& RepBar() { return *repBar_; }
  StatusBar& FrameInfo() { return *frameInfo_; }
  PictureBox& SprBG() { return *sprBG_; }
  PictureBox& SprBGBuff() { return *sprBGBuff_; }
  Timer& Fps() { return *fps_; }
  QMenu& Options() { return *options_; }
  QAction& ActionItem() { return *action_; }
  QAction& Act01() { return *act01_; }
  QAction& Act02() { return *act02_; }
  QAction& ViewPalette() { return *viewPalette_; }
  Dialogs& Dialog() { return dialogs_; }
  // The palette window, or nullptr until the first Open loads it.
  SprPal* PaletteWindow() const { return palette_.get(); }

  // The open sprite.
  const SprHeader& Header() const override { return header_; }
  SprFrames& Frames() override { return frames_; }
  std::int32_t& ExportCount() override { return exportCount_; }

  // The inner (client) size in pixels, which places the frame on the display.
  int ScaleWidth() const { return width(); }
  int ScaleHeight() const { return height(); }

  // The frame counters held by the status bar: N in panel 1, K in panel 2.
  double FrameCount() const { return PanelNumber(frameInfo_->Value(1)); }
  double CurrentFrame() const { return PanelNumber(frameInfo_->Value(2)); }

  // Event handlers, public so that tests drive them as the toolkit would.
  void SprBarButtonClick(int index);
  void RepBarButtonClick(int index);
  void FpsTimer();
  void ViewPaletteClick();
  void SprBGMouseDown(Qt::MouseButton button);

  // The display's zoom (kMinZoom to kMaxZoom) and the user's pan; see FrameView.
  const FrameView& View() const { return view_; }
  void SetZoom(int zoom);
  // Moves the shown frame by `delta` display pixels, within the bounds of PlaceFrame.
  void Pan(QPoint delta);

  // Opens `path` exactly as the Open command does when that name is chosen in its dialog (the same
  // steps, the same messages). Does nothing while the Open button is disabled. The command line
  // and a file dropped on the window open through here.
  void OpenFile(const std::string& path);

  // ExportHost: what the Export command asks of the window.
  SaveDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter,
                                  const std::vector<int>& entriesNotWritten) override;
  bool AskToReplace(const std::string& title, const std::string& text) override;
  void BeginBusy() override;
  void EndBusy() override;
  int CurrentFrameNumber() const override { return static_cast<int>(CurrentFrame()); }
  void ProcessEvents() override;
  void ShowWarning(const std::string& title, const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFileToolbar();
  void BuildPlaybackToolbar();
  void BuildStatusBar();
  void BuildContextMenu();

  void OpenCommand();
  void OpenChosen(const FileDialogAnswer& answer);
  void SaveCommand();
  void ExportCommandClick();
  // The busy framing of the file commands: caption, then buttons 1, 4 and 5 in that order.
  void BeginBusy(const char* caption);

  SprPal& LoadPalette();
  void FillPalette();

  void First();
  void Prev();
  void Next();
  void Last();
  void ShowCurrentFrameText();
  void DrawCurrentFrame();
  // The display's tooltip facts: the current frame's size as read and the zoom.
  void ShowFrameFacts();

  // Keys and the wheel act through the buttons they stand for.
  bool ClickRepBar(const char* key);
  void PlayOrPause();
  void PopupOptionsAtDisplay();
  void ShowKeys();
  void DisplayWheel(int angle, Qt::KeyboardModifiers modifiers);

  Dialogs& dialogs_;
  GifEncoderState& gif_;

  Toolbar* sprBar_ = nullptr;
  Toolbar* repBar_ = nullptr;
  StatusBar* frameInfo_ = nullptr;
  PictureBox* sprBG_ = nullptr;
  PictureBox* sprBGBuff_ = nullptr;
  Timer* fps_ = nullptr;
  QMenu* options_ = nullptr;
  QAction* action_ = nullptr;
  QAction* act01_ = nullptr;
  QAction* act02_ = nullptr;
  QAction* viewPalette_ = nullptr;
  std::unique_ptr<SprPal> palette_;
  bool placed_ = false;

  SprHeader header_;
  SprFrames frames_;
  std::int32_t exportCount_ = 0;
  // Each frame's width as read, before drawing widens it to its row stride.
  std::vector<std::int32_t> widthsAsRead_;
  FrameView view_;
  int wheelAngle_ = 0;  // turned but not yet a whole notch
};

}  // namespace pellmire
