#include "viewer/main_window.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "sprite/spr_reader.h"
#include "viewer/app_texts.h"
#include "viewer/draw_frame.h"
#include "viewer/folder_files.h"
#include "viewer/messages.h"
#include "viewer/palette_window.h"
#include "viewer/playback_speed.h"
#include "viewer/toolkit/sign_space_text.h"
#include "viewer/toolkit/twips.h"

// Resources of a static library are registered by hand: nothing else references them.
static void InitViewerResources() { Q_INIT_RESOURCE(icons); }

namespace pellmire {

namespace {

QIcon Icon(const char* name) { return QIcon(QString(":/icons/") + name + ".png"); }

// The design's client size, 284 x 350 pixels, and the heights of the bands at its bottom edge: the
// rules above the playback toolbar start 51 pixels above it, the toolbar 47, the status bar 23.
constexpr int kDesignWidth = Px(4260);
constexpr int kDesignHeight = Px(5250);
constexpr int kLowerRulesFromBottom = kDesignHeight - Px(4485);
constexpr int kPlaybackFromBottom = kDesignHeight - Px(4545);
constexpr int kStatusFromBottom = kDesignHeight - Px(4905);
constexpr int kDisplayHeightLess = Px(5250) - Px(3795);  // the client height the display leaves

// A one-pixel rule across the window; two of them, shadow over light, make an etched line.
QWidget* AddRule(QWidget* parent, int y, QPalette::ColorRole role) {
  auto* rule = new QWidget(parent);
  rule->setGeometry(0, y, Px(4260), 1);
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, parent->palette().color(role));
  rule->setPalette(palette);
  return rule;
}

// The first local file of a drop, or "" when it holds none.
std::string DroppedFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile().toStdString();
  }
  return {};
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, GifEncoderState& gif, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), gif_(gif), fps_(kStartFps) {
  InitViewerResources();
  // Opens at the design size; it can be resized, maximised and made full screen (F11), never
  // smaller than the design.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(kStartCaption);
  setWindowIcon(Icon("app"));
  QFont font;
  // Trebuchet MS where the machine has it; otherwise the closest humanist sans of similar width.
  font.setFamilies({"Trebuchet MS", "Nimbus Sans", "DejaVu Sans"});
  font.setPointSizeF(8.25);
  setFont(font);
  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  setAcceptDrops(true);
  // The window itself takes the keys (its buttons never take the focus).
  setFocusPolicy(Qt::StrongFocus);

  BuildFileToolbar();
  rules_.push_back(AddRule(this, Px(660), QPalette::Dark));
  rules_.push_back(AddRule(this, Px(675), QPalette::Light));

  display_ = new PictureBox(kDisplayColor, this);
  display_->move(Px(-15), Px(690));
  display_->SetSize(Px(4290), Px(3795));
  connect(display_, &PictureBox::MouseDown, this, &MainWindow::DisplayMouseDown);
  connect(display_, &PictureBox::Dragged, this, &MainWindow::Pan);
  connect(display_, &PictureBox::Wheel, this, &MainWindow::DisplayWheel);
  display_->SetToolTipLines([this](QPoint at) { return ToolTipLinesAt(at); });

  // The off-screen buffer of frame drawing: a hidden surface inside the display.
  offscreenBuffer_ = new PictureBox(FromRgb32(palette().color(QPalette::Base).rgb()), display_);
  offscreenBuffer_->move(Px(135), Px(120));
  offscreenBuffer_->SetSize(Px(900), Px(990));
  offscreenBuffer_->hide();

  animationTimer_ = new Timer(kAnimationIntervalMs, this);
  connect(animationTimer_, &Timer::Tick, this, &MainWindow::AnimationTick);

  rules_.push_back(AddRule(this, Px(4485), QPalette::Dark));
  rules_.push_back(AddRule(this, Px(4500), QPalette::Light));
  BuildPlaybackToolbar();
  BuildStatusBar();
  BuildContextMenu();
}

MainWindow::~MainWindow() = default;

void MainWindow::LayOut() {
  const int w = width();
  const int h = height();
  fileToolbar_->setGeometry(0, 0, w, fileToolbar_->height());
  for (QWidget* rule : rules_) rule->resize(w, 1);
  rules_[2]->move(0, h - kLowerRulesFromBottom);
  rules_[3]->move(0, h - kLowerRulesFromBottom + 1);
  display_->SetSize(w + 2, h - kDisplayHeightLess);  // one pixel beyond each side, as designed
  playbackToolbar_->setGeometry(0, h - kPlaybackFromBottom, w, playbackToolbar_->height());
  frameStatusBar_->setGeometry(0, h - kStatusFromBottom, w, frameStatusBar_->height());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (rules_.size() < 4) return;  // still being built
  LayOut();
  if (playbackToolbar_->isEnabled()) DrawCurrentFrame();  // placed by the rule in the new size
}

void MainWindow::BuildFileToolbar() {
  fileToolbar_ = new Toolbar(QSize(Px(1200), Px(570)), QSize(32, 32), Qt::ToolButtonTextBesideIcon, this);
  fileToolbar_->setGeometry(0, 0, Px(4260), Px(660));
  fileToolbar_->AddButton({ButtonStyle::Push, "Open", "Open", "Abrir", Icon("grf_open"), true, true, 0});
  fileToolbar_->AddButton({ButtonStyle::Push, "", "Load", "Cargar Fichero ACT", Icon("grf_file"), false, false, 0});
  fileToolbar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  fileToolbar_->AddButton({ButtonStyle::Push, "Save", "Save", "Guardar como", Icon("grf_file"), false, true, 0});
  fileToolbar_->AddButton({ButtonStyle::Push, "Export", " Export ", "Guardar todo", Icon("grf_file"), false, true, 0});
  fileToolbar_->AddButton({ButtonStyle::Push, "", "", "", {}, true, false, 0});
  connect(fileToolbar_, &Toolbar::ButtonClick, this, &MainWindow::FileToolbarClick);
}

void MainWindow::BuildPlaybackToolbar() {
  playbackToolbar_ = new Toolbar(QSize(Px(345), Px(330)), QSize(16, 16), Qt::ToolButtonIconOnly, this);
  playbackToolbar_->setGeometry(0, Px(4545), Px(4260), Px(360));
  const auto check = ButtonStyle::Check;
  const auto push = ButtonStyle::Push;
  playbackToolbar_->AddButton({push, "", "", "", {}, false, true, 0});
  playbackToolbar_->AddButton({check, "Actor", "", "Usar actor", Icon("rep_actor"), false, true, 0});
  playbackToolbar_->AddButton({check, "Sound", "", "Usar Sonidos", Icon("rep_sound"), false, true, 0});
  playbackToolbar_->AddButton({ButtonStyle::Placeholder, "", "", "", {}, true, true, 0});
  playbackToolbar_->AddButton({push, "First", "", "Primer Frame", Icon("rep_first"), true, true, 0});
  playbackToolbar_->AddButton({push, "Prev", "", "Frame Anterior", Icon("rep_prev"), true, true, 0});
  playbackToolbar_->AddButton({push, "Next", "", "Frame Siguiente", Icon("rep_next"), true, true, 0});
  playbackToolbar_->AddButton({push, "Last", "", "Último Frame", Icon("rep_last"), true, true, 0});
  playbackToolbar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  playbackToolbar_->AddButton({check, "Play", "", "Reproducir animación", Icon("rep_play"), true, true, 0});
  playbackToolbar_->AddButton({check, "Pause", "", "Pausar animación", Icon("rep_pause"), true, true, 1});
  playbackToolbar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  playbackToolbar_->AddButton({check, "Loop", "", "Bucle animación", Icon("rep_loop"), true, true, 0});
  playbackToolbar_->setEnabled(false);
  connect(playbackToolbar_, &Toolbar::ButtonClick, this, &MainWindow::PlaybackToolbarClick);
}

void MainWindow::BuildStatusBar() {
  frameStatusBar_ = new StatusBar(this);
  frameStatusBar_->setGeometry(0, Px(4905), Px(4260), Px(345));
  frameStatusBar_->AddPanel("Total Frames :", Px(1715));
  frameStatusBar_->AddPanel("Current Frame :", Px(1715));
  frameStatusBar_->AddPanel("FPS:   8", Px(760));
}

void MainWindow::BuildContextMenu() {
  contextMenu_ = new QMenu("Options", this);
  QMenu* action = contextMenu_->addMenu("Action");
  actionItem_ = action->menuAction();
  attackItem_ = action->addAction("Atack");
  walkItem_ = action->addAction("Walk");
  contextMenu_->addSeparator();
  viewPaletteItem_ = contextMenu_->addAction("View Palette");
  actionItem_->setEnabled(false);
  viewPaletteItem_->setEnabled(false);
  connect(viewPaletteItem_, &QAction::triggered, this, &MainWindow::ViewPaletteClick);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // First shown centred on the screen.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).empty() && fileToolbar_->ButtonEnabled(FileButton::kOpen)) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  if (path.empty()) return;
  event->acceptProposedAction();
  // Opened once the drop has finished, so that its messages do not run inside the drag.
  QMetaObject::invokeMethod(this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Unload: the palette window goes with the main window.
  animationTimer_->SetEnabled(false);
  paletteWindow_.reset();
  event->accept();
}

void MainWindow::FileToolbarClick(int index) {
  const std::string& key = fileToolbar_->Key(index);
  if (key == "Open") {
    OpenCommand();
  } else if (key == "Save") {
    SaveCommand();
  } else if (key == "Export") {
    ExportCommandClick();
  }
}

void MainWindow::BeginBusy(const char* caption) {
  setWindowTitle(caption);
  for (const int index : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
    fileToolbar_->SetButtonEnabled(index, false);
  }
}

void MainWindow::BeginBusy() {
  BeginBusy(kWritingCaption);
  exporting_ = true;
  exportClock_.start();
  progressShownAt_ = -1;
}

void MainWindow::EndBusy() {
  if (exporting_) {
    exporting_ = false;
    WidenFramesDrawnWhileExporting();
  }
  setWindowTitle(kAppTitle);
  for (const int index : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
    fileToolbar_->SetButtonEnabled(index, true);
  }
}

void MainWindow::OpenCommand() {
  FileDialogRequest request{"Open Spr ....", "Game SPR File |*.spr"};
  if (!openedFile_.empty()) request.startFolder = QFileInfo(QString::fromStdString(openedFile_)).absolutePath().toStdString();
  const FileDialogAnswer answer = dialogs_.ShowOpen(request);
  OpenChosen(answer);
}

void MainWindow::OpenFile(const std::string& path) {
  if (!fileToolbar_->ButtonEnabled(FileButton::kOpen) || !fileToolbar_->isEnabled()) return;
  OpenChosen({path, 1});
}

void MainWindow::OpenChosen(const FileDialogAnswer& answer) {
  const std::string tooltipBefore = display_->ToolTipText();
  display_->SetToolTipText(answer.FileName);

  // Read into fresh records: while the reader's warning is up, timer ticks still draw the sprite
  // that was open, which is replaced only once the box is closed.
  SprHeader header;
  SprFrames frames;
  const OpenResult opened = OpenSpr(answer.FileName, header, frames);
  if (opened.outcome == OpenOutcome::NoPath) return;
  if (const auto message = OpenErrorMessage(opened)) dialogs_.MsgBox(message->text, MessageIcon::Warning, message->title);
  if (opened.outcome == OpenOutcome::Damaged) {
    // The reader has said why; the window stays exactly as it was before the click.
    display_->SetToolTipText(tooltipBefore);
    return;
  }
  header_ = std::move(header);
  frames_ = std::move(frames);
  openedFile_ = QFileInfo(QString::fromStdString(answer.FileName)).absoluteFilePath().toStdString();
  browsedFile_ = openedFile_;
  placeText_ = PlaceInFolder(SprFilesBeside(openedFile_), openedFile_);

  BeginBusy(kLoadingCaption);
  frameStatusBar_->SetText(StatusPanel::kFrameCount,
                           "Total Frames : " + SignSpaceText(std::int64_t{header_.Count}));
  frameStatusBar_->SetValue(StatusPanel::kFrameCount, static_cast<std::int16_t>(header_.Count));
  frameStatusBar_->SetText(StatusPanel::kCurrentFrame, std::string("Current Frame : ") + "1");
  frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, std::int16_t{1});
  FillPalette();
  widthsAsRead_.clear();
  for (const SprFrame& frame : frames_) widthsAsRead_.push_back(frame.Width);
  view_.pan = {};  // a new sprite is placed by the rule again
  display_->SetBackColor(paletteWindow_->ColorBox(0).BackColor());
  display_->SetToolTipText(answer.FileName);
  DrawCurrentFrame();
  if (!playbackToolbar_->isEnabled()) {  // only the first Open that gets this far
    viewPaletteItem_->setEnabled(true);
    fileToolbar_->SetButtonEnabled(FileButton::kSave, true);
    fileToolbar_->SetButtonEnabled(FileButton::kExport, true);
    playbackToolbar_->setEnabled(true);
    actionItem_->setEnabled(true);
  }
  EndBusy();
}

void MainWindow::SaveCommand() {
  // Saving writes nothing, so choosing an existing name asks no replace question.
  const FileDialogAnswer answer = dialogs_.ShowSave({"Save Spr as...", "Sprite |*.spr", {1}});
  if (answer.FileName.empty()) return;
  BeginBusy(kWritingCaption);
  // Saving a sprite is not part of this program: the chosen name is not used.
  dialogs_.MsgBox("no implementado", MessageIcon::None);
  EndBusy();
}

void MainWindow::ExportCommandClick() { RunExportCommand(*this, gif_); }

FileDialogAnswer MainWindow::ShowSaveDialog(const std::string& title, const std::string& filter,
                                            const std::vector<int>& entriesNotWritten) {
  return dialogs_.ShowSave({title, filter, entriesNotWritten});
}

bool MainWindow::AskToReplace(const std::string& title, const std::string& text) {
  return dialogs_.AskYesNo(text, title);
}

void MainWindow::ProcessEvents() { QCoreApplication::processEvents(); }

void MainWindow::BetweenFiles() { QCoreApplication::processEvents(); }

void MainWindow::ShowProgress(std::int32_t done, std::int32_t total) {
  if (!exporting_) return;
  const qint64 now = exportClock_.elapsed();
  // Shown once the export has run a while, then at most ten times a second: a short export
  // keeps the busy caption alone.
  if (now < progressDelayMs_ || (progressShownAt_ >= 0 && now - progressShownAt_ < 100 && done != total)) return;
  progressShownAt_ = now;
  setWindowTitle(QString::fromStdString(ProgressText(done, total)) + " - " + kWritingCaption);
}

void MainWindow::ShowWarning(const std::string& title, const std::string& text) {
  // A failed export's warning stands under the busy caption itself, not a count.
  if (exporting_ && progressShownAt_ >= 0) setWindowTitle(kWritingCaption);
  dialogs_.MsgBox(text, MessageIcon::Warning, title);
}

PaletteWindow& MainWindow::LoadPaletteWindow() {
  if (!paletteWindow_) {
    paletteWindow_ = std::make_unique<PaletteWindow>();
    paletteWindow_->setFont(font());
    // First placed beside the main window, on its right when the screen has room, else on its left.
    const QRect frame = frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = this->screen()) {
      const QRect area = screen->availableGeometry();
      if (at.x() + paletteWindow_->width() > area.right()) {
        at.setX(std::max(area.left(), frame.left() - paletteWindow_->width() - 8));
      }
      at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - paletteWindow_->height())));
    }
    paletteWindow_->move(at);
  }
  return *paletteWindow_;
}

void MainWindow::FillPalette() {
  if (!LoadPaletteWindow().Fill(header_.Palette)) {
    dialogs_.MsgBox(kNoPaletteText, MessageIcon::Information, kNoPaletteTitle);
  }
}

void MainWindow::ViewPaletteClick() {
  PaletteWindow& palette = LoadPaletteWindow();
  if (viewPaletteItem_->text() == "Show Palette") {
    palette.show();
    viewPaletteItem_->setText("Hide Palette");
  } else {
    palette.hide();
    viewPaletteItem_->setText("Show Palette");
  }
}

void MainWindow::DisplayMouseDown(Qt::MouseButton button) {
  if (button == Qt::RightButton) contextMenu_->popup(QCursor::pos());
}

}  // namespace pellmire
