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

bool Spr::ClickRepBar(const char* key) {
  for (int i = 1; i <= repBar_->Count(); ++i) {
    if (repBar_->Key(i) == key) return repBar_->Click(i);
  }
  return false;
}

void Spr::PlayOrPause() {
  if (repBar_->Value(kPlayButton) == 1) {
    repBar_->Click(kPauseButton);
  } else {
    repBar_->Click(kPlayButton);
  }
}

void Spr::PopupOptionsAtDisplay() { options_->popup(sprBG_->mapToGlobal(sprBG_->rect().center())); }

void Spr::ShowKeys() { dialogs_.MsgBox(kKeysText, MessageIcon::Information, kKeysTitle); }

void Spr::SetZoom(int zoom) {
  // Zoom applies to an open sprite: before the first Open there is nothing to enlarge.
  if (!repBar_->isEnabled()) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == view_.zoom) return;
  // The pan grows with the frame, so that the same part of it stays in view.
  view_.pan = view_.pan * zoom / view_.zoom;
  view_.zoom = zoom;
  DrawCurrentFrame();
}

void Spr::Pan(QPoint delta) {
  if (!repBar_->isEnabled()) return;
  view_.pan += delta;
  DrawCurrentFrame();  // PlaceFrame keeps the pan within bounds
}

void Spr::DisplayWheel(int angle, Qt::KeyboardModifiers modifiers) {
  wheelAngle_ += angle;
  while (wheelAngle_ >= 120 || wheelAngle_ <= -120) {
    const bool away = wheelAngle_ > 0;  // away from the user: back a frame, or zoom in
    wheelAngle_ += away ? -120 : 120;
    if (modifiers & Qt::ControlModifier) {
      SetZoom(view_.zoom + (away ? 1 : -1));
    } else {
      ClickRepBar(away ? "Prev" : "Next");
    }
  }
}

void Spr::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  const bool plain = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool shift = mods == Qt::ShiftModifier;
  if (plain && key == Qt::Key_Left) {
    ClickRepBar("Prev");
  } else if (plain && key == Qt::Key_Right) {
    ClickRepBar("Next");
  } else if (plain && key == Qt::Key_Home) {
    ClickRepBar("First");
  } else if (plain && key == Qt::Key_End) {
    ClickRepBar("Last");
  } else if (plain && key == Qt::Key_Space) {
    PlayOrPause();
  } else if (plain && key == Qt::Key_L) {
    repBar_->Click(kLoopButton);
  } else if (ctrl && key == Qt::Key_O) {
    sprBar_->Click(kOpenButton);
  } else if (ctrl && key == Qt::Key_S) {
    sprBar_->Click(kSaveButton);
  } else if (ctrl && key == Qt::Key_E) {
    sprBar_->Click(kExportButton);
  } else if ((ctrl || mods == (Qt::ControlModifier | Qt::ShiftModifier)) &&
             (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    SetZoom(view_.zoom + 1);  // Ctrl+Plus, also as Ctrl+= and Ctrl+Shift+= where + needs Shift
  } else if (ctrl && key == Qt::Key_Minus) {
    SetZoom(view_.zoom - 1);
  } else if (ctrl && key == Qt::Key_0) {
    view_.pan = {};
    if (view_.zoom != kMinZoom) {
      SetZoom(kMinZoom);
    } else if (repBar_->isEnabled()) {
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
    PopupOptionsAtDisplay();
  } else if ((plain && key == Qt::Key_F1) || key == Qt::Key_Question) {
    ShowKeys();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace pellmire
