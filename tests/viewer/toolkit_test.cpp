// The toolkit layer: number texts, filter strings, picture surfaces, toolbars, status panels and
// the message-box seam.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "viewer/app_texts.h"
#include "viewer/toolkit/file_filter.h"
#include "viewer/palette_window.h"
#include "viewer/toolkit/picture_box.h"
#include "tests/viewer/scripted_dialogs.h"
#include "viewer/toolkit/sign_space_text.h"
#include "viewer/toolkit/status_bar.h"
#include "viewer/toolkit/timer.h"
#include "viewer/toolkit/toolbar.h"

using namespace pellmire;

class ToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  void signSpaceText_data();
  void signSpaceText();
  void filterToQtNameFilters_data();
  void filterToQtNameFilters();
  void panelValueKeepsItsType();
  void clsSetPixelAndGrowing();
  void bitBltClips_data();
  void bitBltClips();
  void toolbarByIndexAndKey();
  void messageBoxWithoutTitleShowsAppTitle();
  void paletteWindowCannotBeClosed();
  void qtDialogsKeepTimersRunning();
  void boxesTakeTheFocusAndGiveItBack();
};

// A number that isn't negative gets a blank where the minus sign would stand, zero included: 255
// gives " 255" and -3 gives "-3".
void ToolkitTest::signSpaceText_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<bool>("asReal");
  QTest::addColumn<QString>("text");
  QTest::newRow("zero") << 0.0 << false << " 0";
  QTest::newRow("positive") << 255.0 << false << " 255";
  QTest::newRow("negative") << -3.0 << false << "-3";
  QTest::newRow("whole real has no point") << 3.0 << true << " 3";
  QTest::newRow("negative whole real") << -12.0 << true << "-12";
  QTest::newRow("fraction") << 2.5 << true << " 2.5";
}

void ToolkitTest::signSpaceText() {
  QFETCH(double, value);
  QFETCH(bool, asReal);
  QFETCH(QString, text);
  // The cast picks the overload: the table holds doubles only, and without it the integer version
  // would never be called.
  const std::string got = asReal ? SignSpaceText(value) : SignSpaceText(static_cast<std::int64_t>(value));
  QCOMPARE(QString::fromStdString(got), text);
}

// A filter string alternates labels and patterns, separated by "|". Each pair becomes "label
// (pattern)", with a blank put in only if the label doesn't end in one: "Sprite " gives "Sprite
// (*.spr)", and "Images" also gives one blank.
void ToolkitTest::filterToQtNameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("nameFilters");
  QTest::newRow("open: trailing blank kept, no second blank")
      << "Game SPR File |*.spr" << QStringList{"Game SPR File (*.spr)"};
  QTest::newRow("save") << "Sprite |*.spr" << QStringList{"Sprite (*.spr)"};
  QTest::newRow("export: eight labels exactly")
      << "Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif|Gif Non Transparent (GIF87a)|*.gif|All - Bitmap |*.bmp|"
         "All - Gif Transparent (GIF89a)|*.gif|All - Gif Non Transparent (GIF87a)|*.gif|All- Gif Animated "
         "Transparent|*.gif|All - Gif Animated Non Transparent|*.gif"
      << QStringList{"Bitmap (*.bmp)",
                     "Gif Transparent (GIF89a) (*.gif)",
                     "Gif Non Transparent (GIF87a) (*.gif)",
                     "All - Bitmap (*.bmp)",
                     "All - Gif Transparent (GIF89a) (*.gif)",
                     "All - Gif Non Transparent (GIF87a) (*.gif)",
                     "All- Gif Animated Transparent (*.gif)",
                     "All - Gif Animated Non Transparent (*.gif)"};
  // Qt separates the patterns in the brackets by blanks, so each ";" has to become one.
  QTest::newRow("several patterns") << "Images|*.bmp;*.gif" << QStringList{"Images (*.bmp *.gif)"};
  // A label with no pattern after it matches everything instead of being dropped.
  QTest::newRow("label without pattern") << "Anything" << QStringList{"Anything (*)"};
}

void ToolkitTest::filterToQtNameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, nameFilters);
  const auto entries = ParseFilter(filter.toStdString());
  QCOMPARE(ToQtNameFilters(entries), nameFilters);
  // The labels themselves are never touched.
  if (filter.startsWith("Bitmap ")) {
    // The blank at the end is still in the parsed label, so joining label and pattern must not
    // trim it. Entry 6 is the seventh pair, whose "All-" has no blank before the dash.
    QCOMPARE(entries.at(0).label, std::string("Bitmap "));
    QCOMPARE(entries.at(6).label, std::string("All- Gif Animated Transparent"));
  }
}

// A panel stores a variant, so the type set is the type read back. Panels are numbered from 1, and
// one never set holds monostate and gives an empty text.
void ToolkitTest::panelValueKeepsItsType() {
  StatusBar bar;
  bar.AddPanel("Total Frames :", 114);
  QVERIFY(std::holds_alternative<std::monostate>(bar.Value(1)));
  QCOMPARE(PanelValueText(bar.Value(1)), std::string());
  bar.SetValue(1, std::int16_t{3});
  QVERIFY(!HoldsReal(bar.Value(1)));
  QCOMPARE(PanelValueText(bar.Value(1)), std::string("3"));
  // The same number as a real: the text is still "3", and only HoldsReal tells the two apart.
  // PanelNumber, compared below, ignores the type.
  bar.SetValue(1, 3.0);
  QVERIFY(HoldsReal(bar.Value(1)));
  QCOMPARE(PanelValueText(bar.Value(1)), std::string("3"));
  QCOMPARE(PanelNumber(bar.Value(1)), PanelNumber(PanelValue{std::int16_t{3}}));
}

void ToolkitTest::clsSetPixelAndGrowing() {
  const PlatformColor back = RgbColor(1, 2, 3);
  const PlatformColor ink = RgbColor(200, 100, 50);
  PictureBox box(back);
  box.SetSize(4, 3);
  box.SetPixel(1, 1, ink);
  box.SetPixel(-1, 0, ink);  // outside: ignored
  // The width is 4, so the last valid x is 3 and this is the first column outside.
  box.SetPixel(4, 0, ink);
  QCOMPARE(box.Pixel(1, 1), ink);
  QCOMPARE(box.Image().pixel(1, 1), QColor(200, 100, 50).rgb());  // 0x00BBGGRR reaches the screen as red 200
  box.SetSize(6, 5);  // growing keeps the drawing and fills the rest with the back colour
  QCOMPARE(box.Pixel(1, 1), ink);
  QCOMPARE(box.Pixel(5, 4), back);
  box.Cls();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) QCOMPARE(box.Pixel(x, y), back);
  // A box too large to store keeps its size but stores only its top-left part.
  box.SetSize(30000, 30000);
  // At 4 bytes a pixel, 30000 x 30000 would take 3.6 GB, so the stored width stops at kMaxStored
  // while Width() still reports the size asked for.
  QCOMPARE(box.Width(), 30000);
  QCOMPARE(box.Image().width(), PictureBox::kMaxStored);
}

// x and y place the copy in the destination, while xs and ys choose where reading starts in the
// source. Each row asks for a 3 x 3 block.
void ToolkitTest::bitBltClips_data() {
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");
  QTest::addColumn<int>("xs");
  QTest::addColumn<int>("ys");
  QTest::newRow("inside") << 1 << 1 << 0 << 0;
  // Source columns 0 and 1 and row 0 fall outside. What is left is column 2, rows 1 and 2, landing
  // at (0,0) and (0,1).
  QTest::newRow("negative destination") << -2 << -1 << 0 << 0;
  QTest::newRow("past the right and bottom") << 4 << 3 << 0 << 0;
  // Reading from (1,1) leaves 2 x 2 source pixels of the 3 x 3 asked for, so the rest of the block
  // keeps the back colour.
  QTest::newRow("source offset") << 0 << 0 << 1 << 1;
  QTest::newRow("entirely outside") << 10 << 10 << 0 << 0;
}

void ToolkitTest::bitBltClips() {
  QFETCH(int, x);
  QFETCH(int, y);
  QFETCH(int, xs);
  QFETCH(int, ys);
  // Source 3 x 3, every pixel its own colour; destination 5 x 4.
  PictureBox src(0);
  src.SetSize(3, 3);
  // The components start from 1, so no source pixel is black like the back colour, and a pixel
  // that was not copied can't pass for one that was.
  for (int sy = 0; sy < 3; ++sy)
    for (int sx = 0; sx < 3; ++sx) src.SetPixel(sx, sy, RgbColor(sx + 1, sy + 1, 9));
  const PlatformColor back = RgbColor(0, 0, 0);
  PictureBox dest(back);
  dest.SetSize(5, 4);
  BitBlt(dest, x, y, 3, 3, src, xs, ys);
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 5; ++dx) {
      // Works backwards from each destination pixel to the source pixel it should show. With x =
      // -2 and xs = 0, dx = 0 gives sx = 2. All 20 pixels are checked, so a write outside the
      // clipped block fails as well.
      const int sx = dx - x + xs;
      const int sy = dy - y + ys;
      const bool copied = dx >= x && dx < x + 3 && dy >= y && dy < y + 3 && sx < 3 && sy < 3;
      const PlatformColor want = copied ? RgbColor(sx + 1, sy + 1, 9) : back;
      QVERIFY2(dest.Pixel(dx, dy) == want, qPrintable(QString("pixel %1,%2").arg(dx).arg(dy)));
    }
  }
}

// Buttons are numbered from 1 in the order added, and separators and hidden buttons take a number
// too, so "C" is 4 and "Off" is 5.
void ToolkitTest::toolbarByIndexAndKey() {
  Toolbar bar(QSize(23, 22), QSize(16, 16), Qt::ToolButtonIconOnly);
  // The last three fields are enabled, visible and the starting value, as "Hidden" and "Off" below
  // show.
  bar.AddButton({ButtonStyle::Push, "A", "", "tip A", {}, true, true, 0});
  bar.AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  bar.AddButton({ButtonStyle::Push, "Hidden", "", "", {}, true, false, 0});
  bar.AddButton({ButtonStyle::Check, "C", "", "", {}, true, true, 0});
  bar.AddButton({ButtonStyle::Push, "Off", "", "", {}, false, true, 0});
  QSignalSpy clicks(&bar, &Toolbar::ButtonClick);

  QCOMPARE(bar.Count(), 5);  // the separator counts
  QCOMPARE(bar.Key(4), std::string("C"));
  QCOMPARE(bar.ButtonToolTip(1), QString("tip A"));

  // The check button is toggled before the handler sees the click.
  int valueSeen = -1;
  // Reads the value from inside the handler, since checking it after Click returns wouldn't show
  // whether the toggle came first.
  connect(&bar, &Toolbar::ButtonClick, &bar, [&](int i) { valueSeen = bar.Value(i); });
  QVERIFY(bar.Click(4));
  QCOMPARE(valueSeen, 1);
  // takeLast also removes the entry, so the spy is empty again and the counts of 0 below refer to
  // later clicks only.
  QCOMPARE(clicks.takeLast().at(0).toInt(), 4);

  // Hidden, disabled and separator entries raise nothing; a disabled toolbar neither.
  QVERIFY(!bar.Click(3));
  QVERIFY(!bar.Click(5));
  QVERIFY(!bar.Click(2));
  bar.setEnabled(false);
  QVERIFY(!bar.Click(1));
  QCOMPARE(clicks.count(), 0);
  QVERIFY(bar.ButtonEnabled(1));  // its own state is kept while the toolbar is off
  bar.setEnabled(true);

  // SetValue changes the pressed state without an event; a real mouse click goes through too.
  bar.SetValue(4, 0);
  QCOMPARE(bar.Value(4), 0);
  QCOMPARE(clicks.count(), 0);
  bar.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bar));
  // Goes to the button's widget instead of through Click(), so it covers the path from a real
  // mouse event to ButtonClick.
  QTest::mouseClick(bar.ButtonWidget(1), Qt::LeftButton);
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(clicks.takeFirst().at(0).toInt(), 1);
}

void ToolkitTest::messageBoxWithoutTitleShowsAppTitle() {
  ScriptedDialogs dialogs;
  dialogs.MsgBox("no implementado", MessageIcon::None);
  dialogs.MsgBox("This file has not a palette", MessageIcon::Information, "Palettte not found");
  QCOMPARE(dialogs.Messages().size(), std::size_t{2});
  QCOMPARE(dialogs.Messages()[0].Title, std::string(kAppTitle));
  QCOMPARE(dialogs.Messages()[1].Title, std::string("Palettte not found"));
  // Pins the number behind the enumerator, so renumbering MessageIcon fails here.
  QCOMPARE(static_cast<int>(dialogs.Messages()[1].Icon), 64);
}

void ToolkitTest::paletteWindowCannotBeClosed() {
  PaletteWindow pal;
  QVERIFY(!(pal.windowFlags() & Qt::WindowCloseButtonHint));
  QVERIFY(!(pal.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(pal.windowFlags() & Qt::WindowMaximizeButtonHint));
  pal.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pal));
  // close() returns false when the close event is refused. This is checked apart from the window
  // flags, because a missing button does not stop a close from the keyboard or from code.
  QVERIFY(!pal.close());
  QVERIFY(pal.isVisible());
}

void ToolkitTest::qtDialogsKeepTimersRunning() {
  // A timer keeps ticking behind Qt's modal boxes; from its third tick on it answers the box as
  // soon as the box is up.
  QtDialogs dialogs(kAppTitle);
  Timer timer(5);
  int ticks = 0;
  bool answered = false;
  // Replaced before each box below. The tick handler holds it by reference, so it calls whichever
  // answer is set at that moment.
  std::function<bool(QWidget*)> answer;  // true once it has answered
  connect(&timer, &Timer::Tick, &timer, [&] {
    // Ticks are counted even with no box up. The answered flag stops a later tick from answering
    // the same box twice, and both are reset before each further dialog.
    if (++ticks >= 3 && !answered && QApplication::activeModalWidget() != nullptr) {
      answered = answer(QApplication::activeModalWidget());
    }
  });
  // Must be on before the first box: MsgBox doesn't return until the box is closed, and only this
  // timer closes it.
  timer.SetEnabled(true);

  QString seenTitle, seenText;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  answer = [&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // Returning false leaves answered unset, so the next tick tries again.
    if (box == nullptr) return false;
    seenTitle = box->windowTitle();
    seenText = box->text();
    seenIcon = box->icon();
    box->accept();
    return true;
  };
  dialogs.MsgBox("Ocurrió un error", MessageIcon::Warning);
  QVERIFY(answered);
  QVERIFY(ticks >= 3);
  QCOMPARE(seenTitle, QString(kAppTitle));
  QCOMPARE(seenText, QString("Ocurrió un error"));
  QCOMPARE(seenIcon, QMessageBox::Warning);

  // The save dialog: the filter's entries, and the chosen one read back as a 1-based index.
  QTemporaryDir dir;
  const QString chosen = dir.filePath("walk.gif");
  QStringList seenFilters;
  ticks = 0;
  answered = false;
  answer = [&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (dialog == nullptr) return false;
    seenTitle = dialog->windowTitle();
    seenFilters = dialog->nameFilters();
    // Entry 1 of Qt's list, counted from 0, is the second filter, which must come back as
    // FilterIndex 2.
    dialog->selectNameFilter(seenFilters.value(1));
    // "fileNameEdit" is the object name inside Qt's own file dialog widget. A native system dialog
    // has no such child, so the test depends on QtDialogs showing the widget version.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return false;
    name->setText(chosen);  // typed into the name field
    static_cast<QDialog*>(dialog)->accept();  // public in QDialog; runs the file dialog's own accept
    return true;
  };
  const FileDialogAnswer got = dialogs.ShowSave({"Export Spr to...", "Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif"});
  QVERIFY(answered);
  QCOMPARE(seenTitle, QString("Export Spr to..."));
  QCOMPARE(seenFilters, (QStringList{"Bitmap (*.bmp)", "Gif Transparent (GIF89a) (*.gif)"}));
  QCOMPARE(QString::fromStdString(got.FileName), chosen);
  QCOMPARE(got.FilterIndex, 2);

  // Cancelling answers "" and 0.
  ticks = 0;
  answered = false;
  answer = [](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (dialog == nullptr) return false;
    dialog->reject();
    return true;
  };
  const FileDialogAnswer cancelled = dialogs.ShowOpen({"Open Spr ....", "Game SPR File |*.spr"});
  QVERIFY(answered);
  QCOMPARE(cancelled.FileName, std::string());
  QCOMPARE(cancelled.FilterIndex, 0);
}

// A box takes the keyboard focus when it opens, so Return (OK) and Escape (No) answer it from the
// keyboard alone; then the focus is back on the window that owns it.
void ToolkitTest::boxesTakeTheFocusAndGiveItBack() {
  QWidget owner;
  // A plain QWidget takes no focus by default. Without this policy the owner could not get the
  // focus back, and the checks after each box would fail.
  owner.setFocusPolicy(Qt::StrongFocus);
  owner.show();
  owner.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&owner));
  QtDialogs dialogs(kAppTitle, &owner);
  QStringList seen;
  QTimer driver;
  driver.setInterval(5);
  // Captured by reference, so the same driver presses Return in the first box and Escape in the
  // second.
  int key = Qt::Key_Return;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QWidget* focus = QApplication::focusWidget();
    // A box can be up before it has the focus. Waiting until the focus lies inside it makes the
    // key go where a user's would; if the box never took the focus, the driver would wait for
    // ever.
    if (box == nullptr || focus == nullptr || !box->isAncestorOf(focus)) return;
    seen << box->text();
    // Queued so that the key, which closes the box, is pressed after this slot has returned. With
    // the focus widget as context, Qt drops the call if that widget is gone by then.
    QMetaObject::invokeMethod(focus, [focus, &key] { QTest::keyClick(focus, static_cast<Qt::Key>(key)); },
                              Qt::QueuedConnection);
  });
  driver.start();
  dialogs.MsgBox("no implementado", MessageIcon::None);
  QCOMPARE(seen, QStringList{"no implementado"});
  // The window system may hand the focus back a little after the box has closed, so this retries
  // instead of checking once.
  QTRY_COMPARE(QApplication::focusWidget(), &owner);
  key = Qt::Key_Escape;
  QVERIFY(!dialogs.AskYesNo("Replace them?"));
  QCOMPARE(seen, (QStringList{"no implementado", "Replace them?"}));
  QTRY_COMPARE(QApplication::focusWidget(), &owner);
  driver.stop();
}

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
