// The viewer's main window: the file toolbar, the display, the playback toolbar and the status bar.
// It owns the open sprite and the palette window, and runs the Open and Save commands, the
// navigation and playback of the frames, and dispatches the Export command.
//
// Glossary: "the toolkit" is viewer/toolkit/, the emulated window toolkit these controls stand on
// (toolbars by key and index, status bar panels, picture boxes, timer, common dialog), not Qt itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QWidget>

#include "viewer/export_command.h"
#include "sprite/spr_records.h"
#include "viewer/toolkit/dialogs.h"
#include "viewer/draw_frame.h"
#include "viewer/toolkit/picture_box.h"
#include "viewer/toolkit/status_bar.h"
#include "viewer/toolkit/timer.h"
#include "viewer/toolkit/toolbar.h"
#include "viewer/zoom_steps.h"

class QAction;
class QKeyEvent;
class QMenu;

namespace pellmire {

class GifEncoderState;
class PaletteWindow;

// The display's colour until the first Open: red 32, green 89, blue 146.
inline constexpr PlatformColor kDisplayColor = RgbColor(32, 89, 146);
inline constexpr int kAnimationIntervalMs = 125;  // 8 frames per second

// The toolkit enables, disables, presses and releases a toolbar's buttons by their 1-based place
// on it, separators and hidden buttons counted; these are the places of the buttons the window
// addresses so. A click is recognised by the button's key instead.
struct FileButton {
  static constexpr int kOpen = 1;
  static constexpr int kSave = 4;
  static constexpr int kExport = 5;
};
struct PlaybackButton {
  static constexpr int kFirst = 5;
  static constexpr int kPrev = 6;
  static constexpr int kNext = 7;
  static constexpr int kLast = 8;
  static constexpr int kPlay = 10;
  static constexpr int kPause = 11;
  static constexpr int kLoop = 13;
};
// The status bar's panels by their 1-based index: the frame count N and the current frame K.
struct StatusPanel {
  static constexpr int kFrameCount = 1;
  static constexpr int kCurrentFrame = 2;
};

// The window is the Export command's host; every export goes through the program's one GIF
// encoder state, which the window is given when it is made.
class MainWindow final : public QWidget, public ExportHost {
  Q_OBJECT

 public:
  MainWindow(Dialogs& dialogs, GifEncoderState& gif, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window's controls.
  Toolbar& FileToolbar() { return *fileToolbar_; }
  Toolbar& PlaybackToolbar() { return *playbackToolbar_; }
  StatusBar& FrameStatusBar() { return *frameStatusBar_; }
  PictureBox& Display() { return *display_; }
  PictureBox& OffscreenBuffer() { return *offscreenBuffer_; }
  Timer& AnimationTimer() { return *animationTimer_; }
  QMenu& ContextMenu() { return *contextMenu_; }
  QAction& ActionItem() { return *actionItem_; }
  QAction& AttackItem() { return *attackItem_; }
  QAction& WalkItem() { return *walkItem_; }
  QAction& ViewPaletteItem() { return *viewPaletteItem_; }
  // The palette window, or nullptr until the first Open loads it.
  PaletteWindow* LoadedPaletteWindow() const { return paletteWindow_.get(); }

  // The open sprite.
  const SprHeader& Header() const override { return header_; }
  SprFrames& Frames() override { return frames_; }
  std::int32_t& ExportCount() override { return exportCount_; }

  // The inner (client) size in pixels, which places the frame on the display. The window opens at
  // its design size, 284 x 350, and can grow (never shrink below it): the display takes the new
  // room, the toolbars and the status bar keep their heights and their places at its edges.
  int InnerWidth() const { return width(); }
  int InnerHeight() const { return height(); }

  // The frame counters, held only by the status bar's panels.
  double FrameCount() const { return PanelNumber(frameStatusBar_->Value(StatusPanel::kFrameCount)); }
  double CurrentFrame() const { return PanelNumber(frameStatusBar_->Value(StatusPanel::kCurrentFrame)); }

  // Event handlers, public so that tests drive them as the toolkit would.
  void FileToolbarClick(int index);
  void PlaybackToolbarClick(int index);
  void AnimationTick();
  void ViewPaletteClick();
  void DisplayMouseDown(Qt::MouseButton button);

  // The display's zoom (kMinZoom to kMaxZoom), or its shrink below 1x, the user's pan and the
  // backdrop; see FrameView.
  const FrameView& View() const { return view_; }
  void SetZoom(int zoom);
  void SetScale(Scale scale);
  // F: the scale at which every frame of the sprite lies whole on the display where the rule
  // places it (FittingScale), the pan cleared.
  void FitToWindow();
  // B: the next backdrop, PaletteColor, Checkerboard, Black, White and round again.
  void StepBackdrop();
  // Moves the shown frame by `delta` display pixels, within the bounds of PlaceFrame.
  void Pan(QPoint delta);

  // The playback speed in frames a second (1 to 64; 8 at start), doubled by `]` and halved by `[`:
  // the timer's interval and status panel 3 follow it.
  int Fps() const { return fps_; }
  void ChangeSpeed(bool faster);
  // Ctrl+G: asks for a frame number and shows that frame, as a navigation button would.
  void GoToFrame();
  // Page Down / Page Up (`step` 1 or -1): opens the next or previous SPR file of the open file's
  // folder in natural order, as Open would. A damaged one shows its message and stays where the
  // browsing is, so that the next key goes on past it. Nothing at either end, or while Open is
  // disabled.
  void BrowseFolder(int step);
  // F11: full screen, or back to the window as it was.
  void ToggleFullScreen();
  // The second line of the display's tooltip: where the open file stands in its folder.
  const std::string& PlaceText() const { return placeText_; }
  // The display's tooltip lines for the pointer at `at` (display coordinates): the place in the
  // folder, then the frame pixel there, its palette index and colour.
  std::string ToolTipLinesAt(QPoint at) const;
  // How long an export runs before its progress is shown in the caption (tests set 0).
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

  // Opens `path` exactly as the Open command does when that name is chosen in its dialog (the same
  // steps, the same messages). Does nothing while the Open button is disabled. The command line
  // and a file dropped on the window open through here.
  void OpenFile(const std::string& path);

  // ExportHost: what the Export command asks of the window.
  FileDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter,
                                  const std::vector<int>& entriesNotWritten) override;
  bool AskToReplace(const std::string& title, const std::string& text) override;
  void BeginBusy() override;
  void EndBusy() override;
  int CurrentFrameNumber() const override { return static_cast<int>(CurrentFrame()); }
  void ProcessEvents() override;
  // The caption tells how far a long export is: "812 of 2,000 - Pellmire - Viewer Spr - Writting",
  // the busy caption kept whole after the count.
  void ShowProgress(std::int32_t done, std::int32_t total) override;
  void BetweenFiles() override;
  void ShowWarning(const std::string& title, const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFileToolbar();
  void BuildPlaybackToolbar();
  void BuildStatusBar();
  void BuildContextMenu();
  // Places the controls for the window's inner size.
  void LayOut();

  void OpenCommand();
  void OpenChosen(const FileDialogAnswer& answer);
  void SaveCommand();
  void ExportCommandClick();
  // The busy framing of the file commands: the caption, then the Open, Save and Export buttons
  // disabled in that order.
  void BeginBusy(const char* caption);

  PaletteWindow& LoadPaletteWindow();
  void FillPalette();

  void First();
  void Prev();
  void Next();
  void Last();
  void ShowCurrentFrameText();
  void DrawCurrentFrame();
  // The frames drawn while an export writes are drawn from a copy, so that the writers (on other
  // threads too) see the records as the export found them; they are widened when it ends.
  void WidenFramesDrawnWhileExporting();
  // Where the current frame's top-left corner is on the display.
  QPoint CurrentFrameCorner() const;
  // The display's tooltip facts: the current frame's size as read and the zoom.
  void ShowFrameFacts();

  // Keys and the wheel act through the buttons they stand for.
  bool ClickPlaybackKey(const char* key);
  void PlayOrPause();
  void PopupContextMenuAtDisplay();
  void ShowKeys();
  void DisplayWheel(int angle, Qt::KeyboardModifiers modifiers);

  Dialogs& dialogs_;
  GifEncoderState& gif_;

  Toolbar* fileToolbar_ = nullptr;
  Toolbar* playbackToolbar_ = nullptr;
  StatusBar* frameStatusBar_ = nullptr;
  PictureBox* display_ = nullptr;
  PictureBox* offscreenBuffer_ = nullptr;
  Timer* animationTimer_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* actionItem_ = nullptr;
  QAction* attackItem_ = nullptr;
  QAction* walkItem_ = nullptr;
  QAction* viewPaletteItem_ = nullptr;
  std::unique_ptr<PaletteWindow> paletteWindow_;
  std::vector<QWidget*> rules_;  // the etched rules under the file toolbar and above the playback one
  bool placed_ = false;
  bool maximizedBeforeFullScreen_ = false;

  SprHeader header_;
  SprFrames frames_;
  std::int32_t exportCount_ = 0;
  // Each frame's width as read, before drawing widens it to its row stride.
  std::vector<std::int32_t> widthsAsRead_;
  FrameView view_;
  int wheelAngle_ = 0;  // turned but not yet a whole notch
  int fps_;

  std::string openedFile_;  // the open sprite's file, absolute
  std::string browsedFile_;  // where Page Down / Page Up go on from: the open file or a damaged one
  std::string placeText_;

  bool exporting_ = false;
  std::vector<std::size_t> drawnWhileExporting_;
  QElapsedTimer exportClock_;
  qint64 progressShownAt_ = -1;
  int progressDelayMs_ = 500;
};

}  // namespace pellmire
