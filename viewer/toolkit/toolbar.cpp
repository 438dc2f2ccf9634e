/*
 * Builds a fixed QToolBar from button designs and keeps one entry per design in the order added,
 * so an index, once given, keeps its meaning. Real and simulated clicks both reach ButtonClick
 * through QToolButton's clicked signal. The pressed state is read from the widget, while the
 * enabled state is read from the stored design, which SetButtonEnabled keeps in step with the
 * widget.
 */
#include "viewer/toolkit/toolbar.h"

#include <QToolButton>

namespace pellmire {

Toolbar::Toolbar(QSize buttonSize, QSize iconSize, Qt::ToolButtonStyle style, QWidget* parent)
    : QToolBar(parent), buttonSize_(buttonSize) {
  setIconSize(iconSize);
  setToolButtonStyle(style);
  setMovable(false);
  setFloatable(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void Toolbar::AddButton(const ButtonDesign& design) {
  Entry entry{design, nullptr, nullptr};
  // Taken before the entry is stored, so the first button gets 1; the click handler captures this
  // number by value.
  const int index = Count() + 1;
  switch (design.Style) {
    case ButtonStyle::Separator:
      entry.action = addSeparator();
      break;
    case ButtonStyle::Placeholder: {
      auto* gap = new QWidget(this);
      gap->setFixedWidth(0);
      entry.action = addWidget(gap);
      break;
    }
    case ButtonStyle::Push:
    case ButtonStyle::Check: {
      auto* button = new QToolButton(this);
      button->setAutoRaise(true);
      button->setToolButtonStyle(toolButtonStyle());
      button->setIconSize(iconSize());
      button->setFixedSize(buttonSize_);
      button->setIcon(design.Icon);
      button->setText(QString::fromStdString(design.Caption));
      button->setToolTip(QString::fromStdString(design.ToolTip));
      button->setCheckable(design.Style == ButtonStyle::Check);
      button->setChecked(design.Value != 0);
      button->setEnabled(design.Enabled);
      button->setFocusPolicy(Qt::NoFocus);
      // QToolButton toggles a checkable button before `clicked`, as the handlers expect.
      connect(button, &QToolButton::clicked, this, [this, index] { emit ButtonClick(index); });
      entry.button = button;
      entry.action = addWidget(button);
      break;
    }
  }
  // Visibility goes through the action, since QToolBar shows and hides the widgets added to it by
  // their actions.
  entry.action->setVisible(design.Visible);
  buttons_.push_back(entry);
}

bool Toolbar::ButtonEnabled(int index) const { return At(index).design.Enabled; }

void Toolbar::SetButtonEnabled(int index, bool enabled) {
  // Index 0 becomes a huge unsigned value here, so at() throws std::out_of_range.
  Entry& e = buttons_.at(static_cast<std::size_t>(index - 1));
  e.design.Enabled = enabled;
  if (e.button != nullptr) e.button->setEnabled(enabled);
}

bool Toolbar::ButtonVisible(int index) const { return At(index).action->isVisible(); }

int Toolbar::Value(int index) const {
  const Entry& e = At(index);
  return e.button != nullptr && e.button->isChecked() ? 1 : 0;
}

void Toolbar::SetValue(int index, int value) {
  const Entry& e = At(index);
  // setChecked emits toggled but not clicked, so no ButtonClick follows.
  if (e.button != nullptr && e.button->isCheckable()) e.button->setChecked(value != 0);
}

QString Toolbar::ButtonToolTip(int index) const {
  const Entry& e = At(index);
  return e.button != nullptr ? e.button->toolTip() : QString();
}

QString Toolbar::ButtonCaption(int index) const {
  const Entry& e = At(index);
  return e.button != nullptr ? e.button->text() : QString();
}

bool Toolbar::Click(int index) {
  const Entry& e = At(index);
  // click() ignores a disabled button but not a hidden one, and returns nothing, so the conditions
  // are tested first.
  if (e.button == nullptr || !ButtonVisible(index) || !e.design.Enabled || !isEnabled()) return false;
  e.button->click();
  return true;
}

}  // namespace pellmire
