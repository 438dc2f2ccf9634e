// A status bar of fixed panels, each with its text and a PanelValue beside it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <QStatusBar>

class QLabel;

namespace pellmire {

// The number a panel holds: none at start, then a 16-bit integer or a real number, kept as given.
using PanelValue = std::variant<std::monostate, std::int16_t, double>;

// The value as a real number (0 when the panel holds none). Integer 3 and real 3.0 are equal.
double PanelNumber(const PanelValue& value);
bool HoldsReal(const PanelValue& value);
// The value's decimal text, as the toolkit gives it ("" for none, "3" for 3 or 3.0).
std::string PanelValueText(const PanelValue& value);

class StatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  void AddPanel(const std::string& text, int widthPx);
  int Count() const { return static_cast<int>(panels_.size()); }

  // Panels by 1-based index.
  std::string Text(int index) const;
  void SetText(int index, const std::string& text);
  const PanelValue& Value(int index) const { return At(index).value; }
  void SetValue(int index, PanelValue value) { AtMut(index).value = value; }
  QLabel* PanelWidget(int index) const { return At(index).label; }

 private:
  struct Panel {
    QLabel* label = nullptr;
    PanelValue value;
  };
  const Panel& At(int index) const { return panels_.at(static_cast<std::size_t>(index - 1)); }
  Panel& AtMut(int index) { return panels_.at(static_cast<std::size_t>(index - 1)); }

  std::vector<Panel> panels_;
};

}  // namespace pellmire
