/*
 * Builds a row of fixed-width labels and turns the numbers stored beside them into text. Text and
 * value are separate: setting one leaves the other unchanged.
 */
#include "viewer/toolkit/status_bar.h"

#include <QLabel>

#include "viewer/toolkit/sign_space_text.h"

namespace pellmire {

double PanelNumber(const PanelValue& value) {
  if (const auto* i = std::get_if<std::int16_t>(&value)) return *i;
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return 0.0;
}

bool HoldsReal(const PanelValue& value) { return std::holds_alternative<double>(value); }

std::string PanelValueText(const PanelValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return {};
  // Both number kinds go through double, so 3 and 3.0 give the same " 3", whose sign blank is then
  // cut.
  std::string text = SignSpaceText(PanelNumber(value));
  return text.front() == ' ' ? text.substr(1) : text;
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setContentsMargins(0, 0, 0, 0);
}

void StatusBar::AddPanel(const std::string& text, int widthPx) {
  auto* label = new QLabel(QString::fromStdString(text), this);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setFixedWidth(widthPx);
  label->setIndent(3);
  label->setTextFormat(Qt::PlainText);
  addWidget(label);
  // The order of adding sets the index, starting at 1. The bar owns the label as its parent; the
  // list only points to it.
  panels_.push_back({label, {}});
}

// An index of 0 or beyond the last panel makes At throw std::out_of_range.
std::string StatusBar::Text(int index) const { return At(index).label->text().toStdString(); }

void StatusBar::SetText(int index, const std::string& text) { At(index).label->setText(QString::fromStdString(text)); }

}  // namespace pellmire
