// A toolbar whose buttons are addressed by their 1-based index (separators, hidden buttons and
// placeholders count) and recognised by their key when clicked.
#pragma once

#include <string>
#include <vector>

#include <QIcon>
#include <QToolBar>

class QAction;
class QToolButton;

namespace pellmire {

enum class ButtonStyle { Push, Check, Separator, Placeholder };

struct ButtonDesign {
  ButtonStyle Style = ButtonStyle::Push;
  std::string Key;
  std::string Caption;
  std::string ToolTip;
  QIcon Icon;
  bool Enabled = true;
  bool Visible = true;
  int Value = 0;  // check buttons: 1 pressed, 0 up
};

class Toolbar final : public QToolBar {
  Q_OBJECT

 public:
  // Every button has the same size; captions stand beside or without the image per `style`.
  Toolbar(QSize buttonSize, QSize iconSize, Qt::ToolButtonStyle style, QWidget* parent = nullptr);

  void AddButton(const ButtonDesign& design);
  int Count() const { return static_cast<int>(buttons_.size()); }

  // Button properties by 1-based index.
  const std::string& Key(int index) const { return At(index).design.Key; }
  ButtonStyle Style(int index) const { return At(index).design.Style; }
  bool ButtonEnabled(int index) const;
  void SetButtonEnabled(int index, bool enabled);
  bool ButtonVisible(int index) const;
  int Value(int index) const;
  // Sets the pressed state without raising ButtonClick.
  void SetValue(int index, int value);
  QString ButtonToolTip(int index) const;
  QString ButtonCaption(int index) const;
  QToolButton* ButtonWidget(int index) const { return At(index).button; }

  // A user's click on the button: nothing happens when it is hidden or disabled (or the whole
  // toolbar is); a check button toggles before ButtonClick is raised. Returns whether it fired.
  bool Click(int index);

 signals:
  void ButtonClick(int index);

 private:
  struct Entry {
    ButtonDesign design;
    QToolButton* button = nullptr;  // push and check buttons
    QAction* action = nullptr;      // what the toolbar shows: button, separator or placeholder
  };
  const Entry& At(int index) const { return buttons_.at(static_cast<std::size_t>(index - 1)); }

  QSize buttonSize_;
  std::vector<Entry> buttons_;
};

}  // namespace pellmire
