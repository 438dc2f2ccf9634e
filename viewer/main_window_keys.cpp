// The main window's keys, its wheel and its zoom and pan. Every key that stands for a button
// clicks that button, so that it runs the button's handler and does nothing while the button (or
// its toolbar) is disabled.
#include <algorithm>
#include <iterator>

#include <QKeyEvent>
#include <QMenu>

#include "sprite/frame_unpack.h"
#include "viewer/main_window.h"

namespace pellmire {

namespace {

constexpr int kPanStep = 16;  // display pixels a Shift+arrow moves the frame

constexpr const char* kKeysTitle = "Pellmire - Keys";
// A table, so that the message box shows it as rich text in two aligned columns.
constexpr const char* kKeysText =
    "<table cellspacing=\"2\">"
    "<tr><td style=\"padding-right:12px\">Left / Right</td><td>previous / next frame</td></tr>"
    "<tr><td style=\"padding-right:12px\">Home / End</td><td>first / last frame</td></tr>"
    "<tr><td style=\"padding-right:12px\">Space</td><td>play or pause</td></tr>"
    "<tr><td style=\"padding-right:12px\">L</td><td>loop on or off</td></tr>"
    "<tr><td style=\"padding-right:12px\">Ctrl+O / Ctrl+S / Ctrl+E</td><td>open / save / export</td></tr>"
    "<tr><td style=\"padding-right:12px\">Ctrl+Plus / Ctrl+Minus</td><td>zoom in / out (1/4\u00d7 to 8\u00d7)</td></tr>"
    "<tr><td style=\"padding-right:12px\">Ctrl+0</td><td>zoom 1\u00d7, the frame in its place</td></tr>"
    "<tr><td style=\"padding-right:12px\">F</td><td>fit the frames to the window</td></tr>"
    "<tr><td style=\"padding-right:12px\">B</td><td>background: palette colour 0, checkerboard, black, white</td></tr>"
    "<tr><td style=\"padding-right:12px\">[ / ]</td><td>play slower / faster (1 to 64 frames a second)</td></tr>"
    "<tr><td style=\"padding-right:12px\">Ctrl+G</td><td>go to a frame by its number</td></tr>"
    "<tr><td style=\"padding-right:12px\">Page Down / Page Up</td><td>next / previous SPR file of the folder</td></tr>"
    "<tr><td style=\"padding-right:12px\">F11</td><td>full screen on or off</td></tr>"
    "<tr><td style=\"padding-right:12px\">Shift+arrows, or drag</td><td>move a frame larger than the display</td></tr>"
    "<tr><td style=\"padding-right:12px\">Wheel / Ctrl+Wheel</td><td>previous or next frame / zoom</td></tr>"
    "<tr><td style=\"padding-right:12px\">Menu or Shift+F10</td><td>the picture's menu</td></tr>"
    "<tr><td style=\"padding-right:12px\">F1 or ?</td><td>this list</td></tr>"
    "</table>";

}  // namespace

// Buttons are numbered from 1, hence the loop bounds. The first button whose key has this text is
// clicked and Click's own result is passed back; a key that no button has gives false and clicks
// nothing.
bool MainWindow::ClickPlaybackKey(const char* key) {
  for (int i = 1; i <= playbackToolbar_->Count(); ++i) {
    if (playbackToolbar_->Key(i) == key) return playbackToolbar_->Click(i);
  }
  return false;
}

// Play's value is 1 while it is pressed, which stands for a running animation. The click reaches
// PlaybackToolbarClick, which releases the other button and switches the timer. AnimationTick
// releases Play itself when it stops at the last frame, so the next call here clicks Play again.
void MainWindow::PlayOrPause() {
  if (playbackToolbar_->Value(PlaybackButton::kPlay) == 1) {
    playbackToolbar_->Click(PlaybackButton::kPause);
  } else {
    playbackToolbar_->Click(PlaybackButton::kPlay);
  }
}

// The menu is placed in screen coordinates, so the display's centre is mapped to them first. A key
// press has no mouse position to open it at.
void MainWindow::PopupContextMenuAtDisplay() { contextMenu_->popup(display_->mapToGlobal(display_->rect().center())); }

void MainWindow::ShowKeys() { dialogs_.MsgBox(kKeysText, MessageIcon::Information, kKeysTitle); }

// Asks for a whole enlargement, so a reduced view is left as well: the shrink passed on is 1.
void MainWindow::SetZoom(int zoom) { SetScale({std::clamp(zoom, kMinZoom, kMaxZoom), 1}); }

void MainWindow::SetScale(Scale scale) {
  // Zoom applies to an open sprite: before the first Open there is nothing to enlarge.
  if (!playbackToolbar_->isEnabled()) return;
  // Both parts are brought into range before the comparison below, so a step past either limit
  // ends up equal to the present scale and returns without a redraw.
  scale.zoom = std::clamp(scale.zoom, kMinZoom, kMaxZoom);
  // A scale either enlarges or reduces, never both: a zoom above 1 forces the shrink to 1, so {4,
  // 3} becomes {4, 1}.
  scale.shrink = scale.zoom > 1 ? 1 : std::clamp(scale.shrink, 1, kMaxShrink);
  if (scale == Scale{view_.zoom, view_.shrink}) return;
  // The pan grows and shrinks with the frame, so that the same part of it stays in view.
  const QPoint pan = view_.pan * (scale.zoom * view_.shrink);
  // The pan is in display pixels, so it is multiplied by the new scale over the old one. The
  // product is formed first and divided once: pan 10 from zoom 2 to zoom 4 gives 10 * 4 / 2 = 20.
  // The division drops the fraction, so pan 5 reduced by 2 becomes 2, and going back gives 4. This
  // must run before view_ takes the new scale, because it needs the old one.
  view_.pan = QPoint(pan.x() / (view_.zoom * scale.shrink), pan.y() / (view_.zoom * scale.shrink));
  view_.zoom = scale.zoom;
  view_.shrink = scale.shrink;
  DrawCurrentFrame();
}

// Picks one scale for the whole sprite, from the greatest width and the greatest height, which may
// come from different frames. The picture then keeps its scale while the animation plays.
void MainWindow::FitToWindow() {
  if (!playbackToolbar_->isEnabled()) return;
  std::int64_t width = 0, height = 0;
  // Stops at the smaller of the stored frames and the count in the status bar, so a count larger
  // than the array cannot read past its end.
  for (std::size_t i = 0; i < frames_.size() && static_cast<double>(i) < FrameCount(); ++i) {
    const SprFrame& f = frames_[i];
    // This is the width that CurrentFrameCorner places a frame by, which can differ from the
    // stored Width.
    width = std::max(width, CoveringWidth(f.Width, f.Height, static_cast<std::int64_t>(f.Pixels.size())));
    height = std::max<std::int64_t>(height, f.Height);
  }
  // The part of the display inside the window: it reaches one pixel past each side.
  const QRect visible = QRect(display_->mapTo(this, QPoint(0, 0)) * -1, size()) & display_->rect();
  const auto scale = FittingScale(width, height, QSize(InnerWidth(), InnerHeight()),
                                  QSize(display_->Width(), display_->Height()), visible);
  // Without a fitting scale the view stays as it was, pan included.
  if (!scale) return;
  // The view is set here and not through SetScale, which would return early if the scale were
  // unchanged; the dropped pan has to be drawn even then.
  view_.pan = {};
  view_.zoom = scale->zoom;
  view_.shrink = scale->shrink;
  DrawCurrentFrame();
}

void MainWindow::StepBackdrop() {
  if (!playbackToolbar_->isEnabled()) return;
  static constexpr Backdrop kOrder[] = {Backdrop::PaletteColor, Backdrop::Checkerboard, Backdrop::Black, Backdrop::White};
  const auto at = std::find(std::begin(kOrder), std::end(kOrder), view_.backdrop) - std::begin(kOrder);
  // The remainder wraps the step round: from White, at 3, (3 + 1) % 4 is 0, which is PaletteColor
  // again.
  view_.backdrop = kOrder[static_cast<std::size_t>(at + 1) % std::size(kOrder)];
  DrawCurrentFrame();
}

void MainWindow::ToggleFullScreen() {
  if (isFullScreen()) {
    if (maximizedBeforeFullScreen_) {
      showMaximized();
    } else {
      showNormal();
    }
  } else {
    // This has to be read before showFullScreen, after which the window no longer counts as
    // maximized. Without it, leaving full screen would turn a maximized window into a normal one.
    maximizedBeforeFullScreen_ = isMaximized();
    showFullScreen();
  }
}

void MainWindow::Pan(QPoint delta) {
  if (!playbackToolbar_->isEnabled()) return;
  view_.pan += delta;
  DrawCurrentFrame();  // PlaceFrame keeps the pan within bounds
}

// A wheel notch is 120 units, but fine wheels and touchpads send less at a time, so the angles add
// up until a full notch is there. Three events of 50 make 150: one step is taken and 30 is kept
// for the next event. One large angle takes several steps.
void MainWindow::DisplayWheel(int angle, Qt::KeyboardModifiers modifiers) {
  wheelAngle_ += angle;
  while (wheelAngle_ >= 120 || wheelAngle_ <= -120) {
    const bool away = wheelAngle_ > 0;  // away from the user: back a frame, or zoom in
    wheelAngle_ += away ? -120 : 120;
    // Only the Ctrl bit is tested, so Ctrl together with other modifiers zooms too.
    if (modifiers & Qt::ControlModifier) {
      // Read again on each pass, because SetScale has changed the view when one event brings
      // several notches.
      const Scale now{view_.zoom, view_.shrink};
      SetScale(away ? ZoomedIn(now) : ZoomedOut(now));
    } else {
      ClickPlaybackKey(away ? "Prev" : "Next");
    }
  }
}

// Each branch tests the exact modifiers as well as the key, so that Left and Shift+Left, or F and
// Ctrl+F, stay apart. A key that matches a branch is accepted even if its button or action does
// nothing at the moment.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Other modifiers are masked out. Keys on the numeric pad carry one of their own, and without
  // the mask they would never count as plain.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  const bool plain = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool shift = mods == Qt::ShiftModifier;
  if (plain && key == Qt::Key_Left) {
    ClickPlaybackKey("Prev");
  } else if (plain && key == Qt::Key_Right) {
    ClickPlaybackKey("Next");
  } else if (plain && key == Qt::Key_Home) {
    ClickPlaybackKey("First");
  } else if (plain && key == Qt::Key_End) {
    ClickPlaybackKey("Last");
  } else if (plain && key == Qt::Key_Space) {
    PlayOrPause();
  } else if (plain && key == Qt::Key_L) {
    playbackToolbar_->Click(PlaybackButton::kLoop);
  } else if (ctrl && key == Qt::Key_O) {
    fileToolbar_->Click(FileButton::kOpen);
  } else if (ctrl && key == Qt::Key_S) {
    fileToolbar_->Click(FileButton::kSave);
  } else if (ctrl && key == Qt::Key_E) {
    fileToolbar_->Click(FileButton::kExport);
  } else if ((ctrl || mods == (Qt::ControlModifier | Qt::ShiftModifier)) &&
             (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    SetScale(ZoomedIn({view_.zoom, view_.shrink}));  // Ctrl+Plus, also as Ctrl+= and Ctrl+Shift+= where + needs Shift
  } else if (ctrl && key == Qt::Key_Minus) {
    SetScale(ZoomedOut({view_.zoom, view_.shrink}));
  } else if (ctrl && key == Qt::Key_0) {
    view_.pan = {};
    // With the pan already zero, SetScale has only the scale to change, and it redraws. At this
    // scale already, it would return without drawing, so the branch below draws the frame in its
    // place.
    if (view_.zoom != kMinZoom || view_.shrink != 1) {
      SetScale({kMinZoom, 1});
    } else if (playbackToolbar_->isEnabled()) {
      DrawCurrentFrame();
    }
  } else if (shift && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
    // The frame moves the way the arrow points.
    const QPoint step = key == Qt::Key_Left    ? QPoint(-kPanStep, 0)
                        : key == Qt::Key_Right ? QPoint(kPanStep, 0)
                        : key == Qt::Key_Up    ? QPoint(0, -kPanStep)
                                               : QPoint(0, kPanStep);
    Pan(step);
  } else if ((plain && key == Qt::Key_Menu) || (shift && key == Qt::Key_F10)) {
    PopupContextMenuAtDisplay();
  } else if ((plain && key == Qt::Key_F1) || key == Qt::Key_Question) {
    ShowKeys();
  } else if (plain && key == Qt::Key_F) {
    FitToWindow();
  } else if (plain && key == Qt::Key_B) {
    StepBackdrop();
  } else if ((plain || shift) && (key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight)) {
    ChangeSpeed(key == Qt::Key_BracketRight);  // Shift where a layout needs it for the brackets
  } else if (ctrl && key == Qt::Key_G) {
    GoToFrame();
  } else if (plain && (key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
    // 1 goes forward through the folder's files and -1 back.
    BrowseFolder(key == Qt::Key_PageDown ? 1 : -1);
  } else if (plain && key == Qt::Key_F11) {
    ToggleFullScreen();
  } else {
    // The base class ignores the event, which lets it go on to the parent widget. The return keeps
    // it from being accepted below.
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace pellmire
