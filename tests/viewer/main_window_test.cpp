// The main window: start state, the Open and Save commands, the context menu, the palette window
// and closing.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "viewer/export_command.h"
#include "sprite/spr_reader.h"
#include "viewer/app_texts.h"
#include "viewer/messages.h"
#include "viewer/palette_window.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

// What the window shows and allows, compared as a whole before and after a command.
struct Snapshot {
  // The panel strings are the texts as shown, label included, such as "Total Frames :  3", so a
  // change in spacing counts as a difference too.
  std::string caption, tooltip, panel1, panel2;
  double n = 0, k = 0;
  bool open = false, save = false, exportButton = false, repBar = false, viewPalette = false, action = false;
  // QImage compares by content, so two snapshots with equal pixels match even though each holds
  // its own copy.
  QImage display;
  PlatformColor back = 0;
  // The defaulted comparison covers each member, so a field added here joins every
  // before-and-after check, provided Take fills it as well.
  bool operator==(const Snapshot&) const = default;
};

// The values are matched to Snapshot's fields by position. Several neighbours are plain bools, so
// swapping two would still compile; keep this list in the order of the declarations. The display
// image is copied so that later drawing cannot reach a snapshot already taken.
Snapshot Take(Viewer& v) {
  MainWindow& w = v.window;
  return {v.Caption(), w.Display().ToolTipText(), v.Panel(1), v.Panel(2), w.FrameCount(), w.CurrentFrame(),
          w.FileToolbar().ButtonEnabled(FileButton::kOpen), w.FileToolbar().ButtonEnabled(FileButton::kSave),
          w.FileToolbar().ButtonEnabled(FileButton::kExport), w.PlaybackToolbar().isEnabled(),
          w.ViewPaletteItem().isEnabled(), w.ActionItem().isEnabled(), w.Display().Image().copy(),
          w.Display().BackColor()};
}

// The centre of an 8 x 6 frame on the display of a 284 x 350 window: x = 138, y = 113 (the
// display starts one pixel left of the window's edge, so window x = display x - 1).
constexpr int kMidX = 142;
// The point lies 4 right and 3 down from the frame's corner: 138 + 4 = 142 and 113 + 3 = 116. A 4
// x 4 frame, placed from (140, 114) to (143, 117), covers it too, so both sizes can be probed
// here.
constexpr int kMidY = 116;

// Tells whether a command has ended with its framing undone: the normal caption is back and the
// file buttons, the playback toolbar and both menu items are usable. It is false for a fresh
// window, where Save and Export are still disabled, so it suits only windows that have been
// through an Open that was not cancelled.
bool Ready(Viewer& v) {
  Toolbar& bar = v.window.FileToolbar();
  return v.Caption() == kAppTitle && bar.ButtonEnabled(FileButton::kOpen) && bar.ButtonEnabled(FileButton::kSave) &&
         bar.ButtonEnabled(FileButton::kExport) && v.window.PlaybackToolbar().isEnabled() &&
         v.window.ViewPaletteItem().isEnabled() && v.window.ActionItem().isEnabled();
}

}  // namespace

// Qt Test runs the private slots one after another on a single object. Each test builds its own
// Viewer, so no window state passes between them; only the sprite files are shared.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startState();
  // Qt Test pairs this slot with buttonsAtStart by the _data suffix and runs that test once for
  // each row. Renaming one means renaming the other.
  void buttonsAtStart_data();
  void buttonsAtStart();
  void namedButtonsStandAtTheirPlaces();
  void openShowsFrameOne();
  void openIsFramedAsLoading();
  void cancelledOpenOnlyClearsTheTooltip();
  void wrongSignatureEndsReadyWithTwoMessages();
  void secondOpenReplacesTheSprite();
  void saveWritesNothing();
  void contextMenu();
  void paletteWindowStates();
  void paletteBoxesAndTooltips();
  void exportKeyRunsTheCommand();
  void closingUnloadsThePaletteWindow();

 private:
  // One instance serves all the tests, so each test gives its files names of their own.
  // saveWritesNothing relies on this: it checks that its "new.spr" does not exist.
  SpriteFiles files_;
};

void MainWindowTest::startState() {
  Viewer v;
  MainWindow& w = v.window;
  QCOMPARE(v.Caption(), std::string("Quarvel Pellmire Spr"));
  // Opens at the design size, which is also the least it can be resized to; it may grow.
  QCOMPARE(w.size(), QSize(284, 350));
  QCOMPARE(w.minimumSize(), QSize(284, 350));
  // QWIDGETSIZE_MAX is Qt's default maximum, meaning that no upper limit has been set.
  QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  // The display reaches one pixel past the window on both sides: it starts at -1 and is 286 wide
  // in a window of 284. Below it the bars stack without a gap: 303 + 24 = 327, where the status
  // bar starts, and 327 + 23 = 350, the window's height.
  QCOMPARE(w.Display().geometry(), QRect(-1, 46, 286, 253));
  QCOMPARE(w.FileToolbar().geometry(), QRect(0, 0, 284, 44));
  QCOMPARE(w.PlaybackToolbar().geometry(), QRect(0, 303, 284, 24));
  QCOMPARE(w.FrameStatusBar().geometry(), QRect(0, 327, 284, 23));
  // The window itself has not been shown, so isVisible() would be false for any child. isVisibleTo
  // asks whether the buffer would appear once the window does.
  QVERIFY(!w.OffscreenBuffer().isVisibleTo(&w));
  QCOMPARE(w.Display().BackColor(), RgbColor(32, 89, 146));
  QCOMPARE(w.Display().ToolTipText(), std::string());

  QCOMPARE(v.Panel(1), std::string("Total Frames :"));
  QCOMPARE(v.Panel(2), std::string("Current Frame :"));
  QCOMPARE(v.Panel(3), std::string("FPS:   8"));
  // An empty variant marks a panel that has no number yet, which is different from a count of 0.
  // After an Open both panels hold a 16-bit integer.
  QVERIFY(std::holds_alternative<std::monostate>(w.FrameStatusBar().Value(1)));
  QVERIFY(std::holds_alternative<std::monostate>(w.FrameStatusBar().Value(2)));
  QCOMPARE(w.FrameStatusBar().PanelWidget(1)->width(), 114);
  QCOMPARE(w.FrameStatusBar().PanelWidget(3)->width(), 50);

  QVERIFY(!w.AnimationTimer().Enabled());
  // 125 ms a frame is 1000 / 125 = 8 frames a second, the figure that panel 3 shows.
  QCOMPARE(w.AnimationTimer().Interval(), 125);
  QVERIFY(!w.PlaybackToolbar().isEnabled());
  // The palette window is created by the first Open that goes through, not together with the main
  // window.
  QCOMPARE(w.LoadedPaletteWindow(), nullptr);

  QCOMPARE(w.ContextMenu().title(), QString("Options"));
  const QList<QAction*> items = w.ContextMenu().actions();
  QCOMPARE(items.size(), 3);
  QCOMPARE(items[0], &w.ActionItem());
  QVERIFY(items[1]->isSeparator());
  QCOMPARE(items[2], &w.ViewPaletteItem());
  QCOMPARE(w.ActionItem().text(), QString("Action"));
  QVERIFY(!w.ActionItem().isEnabled());
  QCOMPARE(w.ViewPaletteItem().text(), QString("View Palette"));
  QVERIFY(!w.ViewPaletteItem().isEnabled());
  QCOMPARE(w.AttackItem().text(), QString("Atack"));
  QCOMPARE(w.WalkItem().text(), QString("Walk"));
}

void MainWindowTest::buttonsAtStart_data() {
  // The columns must be fetched by these names and filled in this order with exactly these types.
  // That is why the button styles are cast to int before they go into a row.
  QTest::addColumn<bool>("fileBar");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("tooltip");
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<int>("value");
  const int push = static_cast<int>(ButtonStyle::Push);
  const int check = static_cast<int>(ButtonStyle::Check);
  const int sep = static_cast<int>(ButtonStyle::Separator);
  const int gap = static_cast<int>(ButtonStyle::Placeholder);
  QTest::newRow("file 1 Open") << true << 1 << "Open" << "Open" << "Abrir" << push << true << true << 0;
  QTest::newRow("file 2 Load") << true << 2 << "" << "Load" << "Cargar Fichero ACT" << push << false << false << 0;
  QTest::newRow("file 3 separator") << true << 3 << "" << "" << "" << sep << true << true << 0;
  QTest::newRow("file 4 Save") << true << 4 << "Save" << "Save" << "Guardar como" << push << false << true << 0;
  QTest::newRow("file 5 Export") << true << 5 << "Export" << " Export " << "Guardar todo" << push << false << true << 0;
  // Enabled but not visible: the two flags are separate, and being hidden is enough for a click to
  // be refused.
  QTest::newRow("file 6 hidden") << true << 6 << "" << "" << "" << push << true << false << 0;
  QTest::newRow("playback 1") << false << 1 << "" << "" << "" << push << false << true << 0;
  QTest::newRow("playback 2 Actor") << false << 2 << "Actor" << "" << "Usar actor" << check << false << true << 0;
  QTest::newRow("playback 3 Sound") << false << 3 << "Sound" << "" << "Usar Sonidos" << check << false << true << 0;
  QTest::newRow("playback 4 placeholder") << false << 4 << "" << "" << "" << gap << true << true << 0;
  QTest::newRow("playback 5 First") << false << 5 << "First" << "" << "Primer Frame" << push << true << true << 0;
  QTest::newRow("playback 6 Prev") << false << 6 << "Prev" << "" << "Frame Anterior" << push << true << true << 0;
  QTest::newRow("playback 7 Next") << false << 7 << "Next" << "" << "Frame Siguiente" << push << true << true << 0;
  // Qt Test reads these literals as UTF-8, so the source file has to stay in that encoding for the
  // accented tooltips to match.
  QTest::newRow("playback 8 Last") << false << 8 << "Last" << "" << "Último Frame" << push << true << true << 0;
  QTest::newRow("playback 9 separator") << false << 9 << "" << "" << "" << sep << true << true << 0;
  QTest::newRow("playback 10 Play") << false << 10 << "Play" << "" << "Reproducir animación" << check << true << true << 0;
  // Pause is the one button that starts pressed, in step with the animation timer being off.
  QTest::newRow("playback 11 Pause") << false << 11 << "Pause" << "" << "Pausar animación" << check << true << true << 1;
  QTest::newRow("playback 12 separator") << false << 12 << "" << "" << "" << sep << true << true << 0;
  QTest::newRow("playback 13 Loop") << false << 13 << "Loop" << "" << "Bucle animación" << check << true << true << 0;
}

void MainWindowTest::buttonsAtStart() {
  QFETCH(bool, fileBar);
  QFETCH(int, index);
  QFETCH(QString, key);
  QFETCH(QString, caption);
  QFETCH(QString, tooltip);
  QFETCH(int, style);
  QFETCH(bool, enabled);
  QFETCH(bool, visible);
  QFETCH(int, value);
  Viewer v;
  Toolbar& bar = fileBar ? v.window.FileToolbar() : v.window.PlaybackToolbar();
  // Indexes count from 1, so these counts are also the last valid indexes, 6 and 13.
  QCOMPARE(bar.Count(), fileBar ? 6 : 13);
  QCOMPARE(QString::fromStdString(bar.Key(index)), key);
  QCOMPARE(bar.ButtonCaption(index), caption);
  QCOMPARE(bar.ButtonToolTip(index), tooltip);
  QCOMPARE(static_cast<int>(bar.Style(index)), style);
  QCOMPARE(bar.ButtonEnabled(index), enabled);
  QCOMPARE(bar.ButtonVisible(index), visible);
  QCOMPARE(bar.Value(index), value);
  // For the playback rows the whole toolbar is disabled, so even a button enabled in itself, such
  // as Play, refuses the click. Open and the file separator are left out: they are visible and
  // enabled, and clicking Open would start the command.
  if (!visible || !enabled || !fileBar) QVERIFY(!bar.Click(index));  // the playback toolbar is off until the first Open
}

// The places the window addresses its buttons by hold the buttons of those names.
void MainWindowTest::namedButtonsStandAtTheirPlaces() {
  // The tests that loop over the file buttons 1, 4 and 5 by number depend on the same places, so
  // moving a button means changing those loops as well.
  Viewer v;
  const std::vector<std::pair<int, std::string>> file = {
      {FileButton::kOpen, "Open"}, {FileButton::kSave, "Save"}, {FileButton::kExport, "Export"}};
  for (const auto& [index, key] : file) QCOMPARE(v.window.FileToolbar().Key(index), key);
  const std::vector<std::pair<int, std::string>> playback = {
      {PlaybackButton::kFirst, "First"}, {PlaybackButton::kPrev, "Prev"}, {PlaybackButton::kNext, "Next"},
      {PlaybackButton::kLast, "Last"},   {PlaybackButton::kPlay, "Play"}, {PlaybackButton::kPause, "Pause"},
      {PlaybackButton::kLoop, "Loop"}};
  for (const auto& [index, key] : playback) QCOMPARE(v.window.PlaybackToolbar().Key(index), key);
}

void MainWindowTest::openShowsFrameOne() {
  Viewer v;
  // Entry 0 is made red so that the back colour taken from the file cannot be mistaken for the
  // start colour, RgbColor(32, 89, 146).
  const std::string path = files_.Sprite("three.spr", NumberedFrames(3), FilePaletteWithEntry0(255, 0, 0));
  v.Open(path);
  MainWindow& w = v.window;

  QCOMPARE(v.dialogs.FileShows().size(), std::size_t{1});
  QCOMPARE(v.dialogs.FileShows()[0].mode, FileDialogMode::Open);
  QCOMPARE(v.dialogs.FileShows()[0].request.Title, std::string("Open Spr ...."));
  QCOMPARE(v.dialogs.FileShows()[0].request.Filter, std::string("Game SPR File |*.spr"));
  QVERIFY(v.dialogs.Messages().empty());

  QCOMPARE(v.Panel(1), std::string("Total Frames :  3"));
  QCOMPARE(v.Panel(2), std::string("Current Frame : 1"));
  // std::get throws if the variant holds another type, so these two lines check the 16-bit type as
  // well as the number.
  QCOMPARE(std::get<std::int16_t>(w.FrameStatusBar().Value(1)), std::int16_t{3});
  QCOMPARE(std::get<std::int16_t>(w.FrameStatusBar().Value(2)), std::int16_t{1});
  QVERIFY(Ready(v));
  QCOMPARE(w.ViewPaletteItem().text(), QString("View Palette"));
  QCOMPARE(w.Display().ToolTipText(), path);
  QCOMPARE(w.Display().BackColor(), RgbColor(255, 0, 0));  // palette entry 0
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(11));  // frame 1 is index 11
  // The vector counts from 0 while the panel counts from 1: frame 1 is element 0.
  QCOMPARE(w.Frames()[0].Width, 8);
  QVERIFY(w.LoadedPaletteWindow() != nullptr);
  QVERIFY(!w.LoadedPaletteWindow()->isVisible());
  QVERIFY(!w.AnimationTimer().Enabled());
}

void MainWindowTest::openIsFramedAsLoading() {
  // The palette's message box opens mid-command: the window then shows that it is loading.
  Viewer v;
  // The header carries a signature that the reader refuses. That makes Open raise two boxes, and
  // the second one comes up while the window is still in its loading state, which gives the test a
  // moment to look at it.
  const std::string wrong = files_.Sprite("framing.spr", NumberedFrames(1), tools::RampFilePalette(), {{'S', 'P', 2, 1}, {}, {}});
  std::vector<std::string> captions;
  std::vector<bool> fileButtons;
  // The hook runs while a dialog or box is up, three times in this Open. Each run adds one caption
  // and three button flags, so the flags for moment i, counted from 0, start at 3 * i.
  v.dialogs.WhileOpen = [&] {
    captions.push_back(v.Caption());
    for (const int i : {1, 4, 5}) fileButtons.push_back(v.window.FileToolbar().ButtonEnabled(i));
  };
  v.Open(wrong);
  // The dialog, the reader's box (before any change), the palette's box (inside the framing).
  QCOMPARE(captions, (std::vector<std::string>{"Quarvel Pellmire Spr", "Quarvel Pellmire Spr", kLoadingCaption}));
  // Three flags for each moment, in the order Open, Save, Export. In the first two only Open is
  // enabled, since no sprite has been loaded; in the third all are off because the window is
  // loading. The extra parentheses keep the macro from splitting the braces at their commas.
  QCOMPARE(fileButtons, (std::vector<bool>{true, false, false, true, false, false, false, false, false}));
  QVERIFY(Ready(v));
}

void MainWindowTest::cancelledOpenOnlyClearsTheTooltip() {
  Viewer v;
  v.Open(files_.Sprite("cancel.spr", NumberedFrames(2)));
  // Leaving frame 1 first matters: a cancel that wrongly went back to the first frame would
  // otherwise go unnoticed.
  v.window.PlaybackToolbar().Click(PlaybackButton::kNext);  // frame 2
  Snapshot before = Take(v);
  v.Open("");
  Snapshot after = Take(v);
  QCOMPARE(after.tooltip, std::string());
  // Blanking the tooltip in the earlier snapshot lets the whole-state comparison cover everything
  // else, with the one permitted difference taken out.
  before.tooltip.clear();
  QVERIFY(after == before);
  QVERIFY(v.dialogs.Messages().empty());

  // Cancelling before anything was opened changes nothing at all.
  Viewer fresh;
  const Snapshot start = Take(fresh);
  fresh.Open("");
  QVERIFY(Take(fresh) == start);
  QCOMPARE(fresh.window.LoadedPaletteWindow(), nullptr);
}

void MainWindowTest::wrongSignatureEndsReadyWithTwoMessages() {
  Viewer v;
  // A good red sprite goes first and the refused file has a green entry 0, so the colours at the
  // end tell which palette is in use.
  v.Open(files_.Sprite("red.spr", NumberedFrames(2), FilePaletteWithEntry0(255, 0, 0)));
  // Drops what the first Open recorded, so that the messages below are counted from 0 and belong
  // to the second Open alone.
  v.dialogs.Clear();
  const std::string wrong = files_.Sprite("wrong.spr", NumberedFrames(2), FilePaletteWithEntry0(0, 255, 0), {{'S', 'P', 2, 1}, {}, {}});
  v.Open(wrong);

  const auto& m = v.dialogs.Messages();
  // The order is fixed: the reader complains first, then the palette step, which still runs after
  // the reader has failed.
  QCOMPARE(m.size(), std::size_t{2});
  QCOMPARE(m[0].Text, std::string(kOpenErrorText));
  QCOMPARE(m[0].Title, std::string("Error de apertura"));
  QCOMPARE(m[0].Icon, MessageIcon::Warning);
  QCOMPARE(m[1].Text, std::string("This file has not a palette"));
  QCOMPARE(m[1].Title, std::string("Palettte not found"));
  QCOMPARE(m[1].Icon, MessageIcon::Information);

  QVERIFY(Ready(v));
  // The refused file leaves a count of 0 with current frame 1. This works because the frame list
  // keeps one empty element beyond the sprite's frames, here its only one, and frame 1 then refers
  // to that.
  QCOMPARE(v.Panel(1), std::string("Total Frames :  0"));
  QCOMPARE(v.Panel(2), std::string("Current Frame : 1"));
  QCOMPARE(v.window.Frames().size(), std::size_t{1});
  QCOMPARE(v.window.Display().BackColor(), RgbColor(255, 0, 0));  // the boxes kept their colours
  QCOMPARE(v.window.LoadedPaletteWindow()->ColorBox(0).BackColor(), RgbColor(255, 0, 0));
  // The tooltip takes the new path even though the file could not be read.
  QCOMPARE(v.window.Display().ToolTipText(), wrong);
  // The empty element is drawn: an empty display.
  const QImage& shown = v.window.Display().Image();
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 7) QCOMPARE(v.window.Display().Pixel(x, y), RgbColor(255, 0, 0));
}

void MainWindowTest::secondOpenReplacesTheSprite() {
  Viewer v;
  v.Open(files_.Sprite("five.spr", NumberedFrames(5)));
  // Frame 5 does not exist in the next sprite, which has two, so the second Open has to set the
  // current frame back to 1 before it draws.
  v.window.PlaybackToolbar().Click(PlaybackButton::kLast);  // frame 5
  v.Open(files_.Sprite("two.spr", {Solid(4, 4, 40), Solid(4, 4, 41)}));
  QVERIFY(Ready(v));
  QCOMPARE(v.Panel(1), std::string("Total Frames :  2"));
  QCOMPARE(v.Panel(2), std::string("Current Frame : 1"));
  // Two frames and the empty element that follows them; nothing is left of the first sprite's
  // five.
  QCOMPARE(v.window.Frames().size(), std::size_t{3});
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(40));
}

void MainWindowTest::saveWritesNothing() {
  Viewer v;
  v.Open(files_.Sprite("save.spr", NumberedFrames(1)));
  v.dialogs.Clear();
  const std::string fresh = files_.Path("new.spr");
  // Three known bytes stand in the way of the second Save; the file's size at the end shows
  // whether it was truncated or extended.
  const std::string existing = files_.Write("existing.spr", Bytes{1, 2, 3});

  std::vector<std::string> captions;
  std::vector<bool> buttons;
  // Five runs are expected: a dialog and a box for each of the two targets, and a dialog alone for
  // the cancel. The flags are again stored three at a time, for Open, Save and Export.
  v.dialogs.WhileOpen = [&] {
    captions.push_back(v.Caption());
    for (const int i : {1, 4, 5}) buttons.push_back(v.window.FileToolbar().ButtonEnabled(i));
  };
  for (const std::string& target : {fresh, existing}) {
    v.dialogs.Answer(target);
    QVERIFY(v.window.FileToolbar().Click(FileButton::kSave));
  }
  v.dialogs.Cancel();
  v.window.FileToolbar().Click(FileButton::kSave);

  QCOMPARE(v.dialogs.FileShows().size(), std::size_t{3});
  QCOMPARE(v.dialogs.FileShows()[0].mode, FileDialogMode::Save);
  QCOMPARE(v.dialogs.FileShows()[0].request.Title, std::string("Save Spr as..."));
  QCOMPARE(v.dialogs.FileShows()[0].request.Filter, std::string("Sprite |*.spr"));
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{2});  // none for the cancel
  for (const Message& m : v.dialogs.Messages()) {
    QCOMPARE(m.Text, std::string("no implementado"));
    QCOMPARE(m.Icon, MessageIcon::None);
    QCOMPARE(m.Title, std::string(kAppTitle));
  }
  // Dialog, box (while writing), dialog, box, dialog.
  QCOMPARE(captions[1], std::string(kWritingCaption));
  // Elements 3 to 5 belong to the second run, the box of the first Save, when all three buttons
  // must be off. The dialog before it, run 0, still has the normal caption, so the writing state
  // begins only once a path has been chosen.
  QCOMPARE(std::vector<bool>(buttons.begin() + 3, buttons.begin() + 6), (std::vector<bool>{false, false, false}));
  QCOMPARE(captions[0], std::string(kAppTitle));
  QVERIFY(Ready(v));
  QVERIFY(!std::filesystem::exists(fresh));
  QCOMPARE(std::filesystem::file_size(existing), std::uintmax_t{3});
}

void MainWindowTest::contextMenu() {
  Viewer v;
  // The presses below go to a real, exposed widget, so the window has to be on screen first.
  v.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&v.window));
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    QTest::mousePress(&v.window.Display(), button, {}, QPoint(50, 50));
    QVERIFY(!v.window.ContextMenu().isVisible());
  }
  QTest::mousePress(&v.window.Display(), Qt::RightButton, {}, QPoint(50, 50));
  // The menu is already open when mousePress returns, so it has to be shown without blocking. A
  // modal exec() would hold the test inside the press until the menu closed.
  QVERIFY(v.window.ContextMenu().isVisible());
  // The menu opens even with no sprite loaded; it is its items that are disabled then.
  QVERIFY(!v.window.ActionItem().isEnabled());
  QVERIFY(!v.window.ViewPaletteItem().isEnabled());
  v.window.ContextMenu().hide();

  v.Open(files_.Sprite("menu.spr", NumberedFrames(1)));
  QVERIFY(v.window.ActionItem().isEnabled());
  // The Action items do nothing.
  const Snapshot before = Take(v);
  v.window.AttackItem().trigger();
  v.window.WalkItem().trigger();
  QVERIFY(Take(v) == before);
  QVERIFY(v.dialogs.Messages().empty());
}

void MainWindowTest::paletteWindowStates() {
  Viewer v;
  v.Open(files_.Sprite("pal.spr", NumberedFrames(1), FilePaletteWithEntry0(255, 0, 0)));
  PaletteWindow* pal = v.window.LoadedPaletteWindow();
  QVERIFY(pal != nullptr);
  QVERIFY(!pal->isVisible());
  // Each click: the window's visibility and the item's caption afterwards.
  const std::vector<std::pair<bool, QString>> steps = {
      {false, "Show Palette"}, {true, "Hide Palette"}, {false, "Show Palette"}, {true, "Hide Palette"}};
  for (const auto& [shown, caption] : steps) {
    // The first click does not show the window: it only turns the caption from "View Palette" into
    // "Show Palette". From the second click on, window and caption alternate together.
    v.window.ViewPaletteItem().trigger();
    QCOMPARE(pal->isVisible(), shown);
    QCOMPARE(v.window.ViewPaletteItem().text(), caption);
  }
  // Beside the main window, not over it.
  QVERIFY(!pal->frameGeometry().intersects(v.window.frameGeometry()));

  // Another Open recolours the boxes in place and keeps the window shown.
  v.Open(files_.Sprite("green.spr", NumberedFrames(1), FilePaletteWithEntry0(0, 255, 0)));
  // The same object must survive a second Open, which is what keeps the pointer taken earlier
  // valid here.
  QCOMPARE(v.window.LoadedPaletteWindow(), pal);
  QVERIFY(pal->isVisible());
  QCOMPARE(pal->ColorBox(0).BackColor(), RgbColor(0, 255, 0));
  QCOMPARE(v.window.Display().BackColor(), RgbColor(0, 255, 0));
  QCOMPARE(v.window.ViewPaletteItem().text(), QString("Hide Palette"));
  // The user cannot close it.
  QVERIFY(!pal->close());
  QVERIFY(pal->isVisible());
}

void MainWindowTest::paletteBoxesAndTooltips() {
  Viewer v;
  v.Open(files_.Sprite("tips.spr", NumberedFrames(1), FilePaletteWithEntry0(255, 0, 0)));
  PaletteWindow& pal = *v.window.LoadedPaletteWindow();
  QCOMPARE(pal.size(), QSize(227, 228));
  QCOMPARE(pal.windowTitle(), QString("Paleta"));
  QCOMPARE(pal.ColorBox(0).ToolTipText(), std::string(" 255, 0, 0"));
  QCOMPARE(pal.ColorBox(0).BackColor(), RgbColor(255, 0, 0));
  QCOMPARE(pal.ColorBox(255).BackColor(), RampColor(255));
  QCOMPARE(pal.ColorBox(255).ToolTipText(), std::string(" 255, 0, 249"));  // blue 255 x 7 mod 256
  // The ramp gives entry i red i, green 255 - i and blue 7 * i mod 256. For 16 that is 16, 239 and
  // 112. The text begins with a space.
  QCOMPARE(pal.ColorBox(16).ToolTipText(), std::string(" 16, 239, 112"));
  // Boxes of 13 pixels stand 14 apart, 16 to a row, so box i is in column i % 16 and row i / 16.
  // The four boxes checked are the ends of the first row, the start of the second and the last of
  // all, which ends at 225 x 226, inside the 227 x 228 window.
  QCOMPARE(pal.ColorBox(0).geometry(), QRect(2, 3, 13, 13));
  QCOMPARE(pal.ColorBox(15).geometry(), QRect(2 + 14 * 15, 3, 13, 13));
  QCOMPARE(pal.ColorBox(16).geometry(), QRect(2, 3 + 14, 13, 13));
  QCOMPARE(pal.ColorBox(255).geometry(), QRect(2 + 14 * 15, 3 + 14 * 15, 13, 13));

  // The fourth byte of an entry has no effect; a palette cut inside entry 2 colours boxes 0 and 1.
  PaletteWindow fresh;
  // 256 entries of four bytes each, stored blue, green, red and then the ignored byte. Every
  // ignored byte gets a value other than zero, so that any use of it would show in a colour.
  Bytes palette(1024, 0);
  for (std::size_t i = 3; i < palette.size(); i += 4) palette[i] = 0xAB;
  palette[0] = 10;  // blue of entry 0
  QVERIFY(fresh.Fill(palette));
  QCOMPARE(fresh.ColorBox(0).BackColor(), RgbColor(0, 0, 10));
  QCOMPARE(fresh.ColorBox(0).ToolTipText(), std::string(" 0, 0, 10"));
  PaletteWindow cut;
  // Ten bytes make two whole entries of four and half of a third. Fill reports failure but keeps
  // the boxes it has already coloured; box 2 retains its initial colour and an empty tooltip. The
  // round brackets matter: Bytes{10, 50} would be just two bytes.
  QVERIFY(!cut.Fill(Bytes(10, 50)));
  QCOMPARE(cut.ColorBox(1).BackColor(), RgbColor(50, 50, 50));
  QCOMPARE(cut.ColorBox(2).BackColor(), kInitialBoxColor);
  QCOMPARE(cut.ColorBox(2).ToolTipText(), std::string());
}

void MainWindowTest::exportKeyRunsTheCommand() {
  Viewer v;
  v.Open(files_.Sprite("export.spr", NumberedFrames(3)));
  // On frame 2, a command that exported the first frame would write index 11 instead of 12 and be
  // caught.
  v.window.PlaybackToolbar().Click(PlaybackButton::kNext);  // K = 2
  v.dialogs.Clear();
  const std::string out = files_.Path("export-key.bmp");
  v.dialogs.Answer(out, 1);  // Bitmap: the current frame
  QVERIFY(v.window.FileToolbar().Click(FileButton::kExport));
  QCOMPARE(v.dialogs.FileShows().size(), std::size_t{1});
  QCOMPARE(v.dialogs.FileShows()[0].mode, FileDialogMode::Save);
  QCOMPARE(v.dialogs.FileShows()[0].request.Title, std::string("Export Spr to..."));
  // The count is that of the sprite's frames, 3, although this form writes only the current one.
  QCOMPARE(v.window.ExportCount(), 3);
  QImage written;
  QVERIFY(written.load(QString::fromStdString(out), "BMP"));
  // pixelIndex works only on images with a colour table, so this also shows that the file was
  // written with palette indexes and not with plain colours.
  QCOMPARE(written.pixelIndex(0, 0), 12);  // frame 2 is index 12 throughout
  QCOMPARE(v.Caption(), std::string(kAppTitle));
  QVERIFY(v.window.FileToolbar().ButtonEnabled(FileButton::kOpen));
}

void MainWindowTest::closingUnloadsThePaletteWindow() {
  {
    Viewer v;  // before any Open: nothing to unload, nothing shown
    v.window.show();
    QVERIFY(v.window.close());
    QCOMPARE(v.window.LoadedPaletteWindow(), nullptr);
  }
  Viewer v;
  v.window.show();
  v.Open(files_.Sprite("close.spr", NumberedFrames(2)));
  v.window.ViewPaletteItem().trigger();
  // Two clicks are needed, since the first one after an Open only changes the caption.
  v.window.ViewPaletteItem().trigger();
  QVERIFY(v.window.LoadedPaletteWindow()->isVisible());
  // The animation is started so that the check on the timer below means something: closing has to
  // stop it.
  v.window.PlaybackToolbar().Click(PlaybackButton::kPlay);
  QVERIFY(v.window.close());
  // The palette window is asked for afresh each time in this test; a pointer kept from before the
  // close must not be used after it.
  QCOMPARE(v.window.LoadedPaletteWindow(), nullptr);
  QVERIFY(!v.window.AnimationTimer().Enabled());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// after the class because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
