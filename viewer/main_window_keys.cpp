// The main window's keys, its wheel and its zoom and pan. Every key that stands for a button
// clicks that button, so that it runs the button's handler and does nothing while the button (or
// its toolbar) is disabled.
#include <algorithm>

#include <QKeyEvent>
#include <QMenu>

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
    "<tr><td style=\"padding-right:12px\">Ctrl+Plus / Ctrl+Minus</td><td>zoom in / out (1\u00d7 to 8\u00d7)</td></tr>"
    "<tr><td style=\"padding-right:12px\">Ctrl+0</td><td>zoom 1\u00d7, the frame in its place</td></tr>"
    "<tr><td style=\"padding-right:12px\">Shift+arrows, or drag</td><td>move a frame larger than the display</td></tr>"
    "<tr><td style=\"padding-right:12px\">Wheel / Ctrl+Wheel</td><td>previous or next frame / zoom</td></tr>"
    "<tr><td style=\"padding-right:12px\">Menu or Shift+F10</td><td>the picture's menu</td></tr>"
    "<tr><td style=\"padding-right:12px\">F1 or ?</td><td>this list</td></tr>"
    "</table>";

}  // namespace

bool MainWindow::ClickPlaybackKey(const char* key) {
  for (int i = 1; i <= playbackToolbar_->Count(); ++i) {
    if (playbackToolbar_->Key(i) == key) return playbackToolbar_->Click(i);
  }
  return false;
}

void MainWindow::PlayOrPause() {
  if (playbackToolbar_->Value(PlaybackButton::kPlay) == 1) {
    playbackToolbar_->Click(PlaybackButton::kPause);
  } else {
    playbackToolbar_->Click(PlaybackButton::kPlay);
  }
}

void MainWindow::PopupContextMenuAtDisplay() { contextMenu_->popup(display_->mapToGlobal(display_->rect().center())); }

void MainWindow::ShowKeys() { dialogs_.MsgBox(kKeysText, MessageIcon::Information, kKeysTitle); }

void MainWindow::SetZoom(int zoom) {
  // Zoom applies to an open sprite: before the first Open there is nothing to enlarge.
  if (!playbackToolbar_->isEnabled()) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == view_.zoom) return;
  // The pan grows with the frame, so that the same part of it stays in view.
  view_.pan = view_.pan * zoom / view_.zoom;
  view_.zoom = zoom;
  DrawCurrentFrame();
}

void MainWindow::Pan(QPoint delta) {
  if (!playbackToolbar_->isEnabled()) return;
  view_.pan += delta;
  DrawCurrentFrame();  // PlaceFrame keeps the pan within bounds
}

void MainWindow::DisplayWheel(int angle, Qt::KeyboardModifiers modifiers) {
  wheelAngle_ += angle;
  while (wheelAngle_ >= 120 || wheelAngle_ <= -120) {
    const bool away = wheelAngle_ > 0;  // away from the user: back a frame, or zoom in
    wheelAngle_ += away ? -120 : 120;
    if (modifiers & Qt::ControlModifier) {
      SetZoom(view_.zoom + (away ? 1 : -1));
    } else {
      ClickPlaybackKey(away ? "Prev" : "Next");
    }
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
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
    SetZoom(view_.zoom + 1);  // Ctrl+Plus, also as Ctrl+= and Ctrl+Shift+= where + needs Shift
  } else if (ctrl && key == Qt::Key_Minus) {
    SetZoom(view_.zoom - 1);
  } else if (ctrl && key == Qt::Key_0) {
    view_.pan = {};
    if (view_.zoom != kMinZoom) {
      SetZoom(kMinZoom);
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
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace pellmire
