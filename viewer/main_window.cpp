#include "viewer/main_window.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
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
#include "viewer/messages.h"
#include "viewer/palette_window.h"
#include "viewer/toolkit/sign_space_text.h"
#include "viewer/toolkit/twips.h"

// Resources of a static library are registered by hand: nothing else references them.
static void InitViewerResources() { Q_INIT_RESOURCE(icons); }

namespace pellmire {

namespace {

QIcon Icon(const char* name) { return QIcon(QString(":/icons/") + name + ".png"); }

// A one-pixel rule across the window; two of them, shadow over light, make an etched line.
void AddRule(QWidget* parent, int y, QPalette::ColorRole role) {
  auto* rule = new QWidget(parent);
  rule->setGeometry(0, y, Px(4260), 1);
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, parent->palette().color(role));
  rule->setPalette(palette);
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

Spr::Spr(Dialogs& dialogs, GifEncoderState& gif, QWidget* parent) : QWidget(parent), dialogs_(dialogs), gif_(gif) {
  InitViewerResources();
  // A fixed single border without a maximize box: the window cannot be resized.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(kStartCaption);
  setWindowIcon(Icon("app"));
  QFont font;
  // Trebuchet MS where the machine has it; otherwise the closest humanist sans of similar width.
  font.setFamilies({"Trebuchet MS", "Nimbus Sans", "DejaVu Sans"});
  font.setPointSizeF(8.25);
  setFont(font);
  setFixedSize(Px(4260), Px(5250));
  setAcceptDrops(true);
  // The window itself takes the keys (its buttons never take the focus).
  setFocusPolicy(Qt::StrongFocus);

  BuildFileToolbar();
  AddRule(this, Px(660), QPalette::Dark);
  AddRule(this, Px(675), QPalette::Light);

  sprBG_ = new PictureBox(kDisplayColor, this);
  sprBG_->move(Px(-15), Px(690));
  sprBG_->SetSize(Px(4290), Px(3795));
  connect(sprBG_, &PictureBox::MouseDown, this, &Spr::SprBGMouseDown);
  connect(sprBG_, &PictureBox::Dragged, this, &Spr::Pan);
  connect(sprBG_, &PictureBox::Wheel, this, &Spr::DisplayWheel);

  // The off-screen buffer of frame drawing: a hidden surface inside the display.
  sprBGBuff_ = new PictureBox(FromRgb32(palette().color(QPalette::Base).rgb()), sprBG_);
  sprBGBuff_->move(Px(135), Px(120));
  sprBGBuff_->SetSize(Px(900), Px(990));
  sprBGBuff_->hide();

  fps_ = new Timer(kFpsInterval, this);
  connect(fps_, &Timer::Tick, this, &Spr::FpsTimer);

  AddRule(this, Px(4485), QPalette::Dark);
  AddRule(this, Px(4500), QPalette::Light);
  BuildPlaybackToolbar();
  BuildStatusBar();
  BuildContextMenu();
}

Spr::~Spr() = default;

void Spr::BuildFileToolbar() {
  sprBar_ = new Toolbar(QSize(Px(1200), Px(570)), QSize(32, 32), Qt::ToolButtonTextBesideIcon, this);
  sprBar_->setGeometry(0, 0, Px(4260), Px(660));
  sprBar_->AddButton({ButtonStyle::Push, "Open", "Open", "Abrir", Icon("grf_open"), true, true, 0});
  sprBar_->AddButton({ButtonStyle::Push, "", "Load", "Cargar Fichero ACT", Icon("grf_file"), false, false, 0});
  sprBar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  sprBar_->AddButton({ButtonStyle::Push, "Save", "Save", "Guardar como", Icon("grf_file"), false, true, 0});
  sprBar_->AddButton({ButtonStyle::Push, "Export", " Export ", "Guardar todo", Icon("grf_file"), false, true, 0});
  sprBar_->AddButton({ButtonStyle::Push, "", "", "", {}, true, false, 0});
  connect(sprBar_, &Toolbar::ButtonClick, this, &Spr::SprBarButtonClick);
}

void Spr::BuildPlaybackToolbar() {
  repBar_ = new Toolbar(QSize(Px(345), Px(330)), QSize(16, 16), Qt::ToolButtonIconOnly, this);
  repBar_->setGeometry(0, Px(4545), Px(4260), Px(360));
  const auto check = ButtonStyle::Check;
  const auto push = ButtonStyle::Push;
  repBar_->AddButton({push, "", "", "", {}, false, true, 0});
  repBar_->AddButton({check, "Actor", "", "Usar actor", Icon("rep_actor"), false, true, 0});
  repBar_->AddButton({check, "Sound", "", "Usar Sonidos", Icon("rep_sound"), false, true, 0});
  repBar_->AddButton({ButtonStyle::Placeholder, "", "", "", {}, true, true, 0});
  repBar_->AddButton({push, "First", "", "Primer Frame", Icon("rep_first"), true, true, 0});
  repBar_->AddButton({push, "Prev", "", "Frame Anterior", Icon("rep_prev"), true, true, 0});
  repBar_->AddButton({push, "Next", "", "Frame Siguiente", Icon("rep_next"), true, true, 0});
  repBar_->AddButton({push, "Last", "", "Último Frame", Icon("rep_last"), true, true, 0});
  repBar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  repBar_->AddButton({check, "Play", "", "Reproducir animación", Icon("rep_play"), true, true, 0});
  repBar_->AddButton({check, "Pause", "", "Pausar animación", Icon("rep_pause"), true, true, 1});
  repBar_->AddButton({ButtonStyle::Separator, "", "", "", {}, true, true, 0});
  repBar_->AddButton({check, "Loop", "", "Bucle animación", Icon("rep_loop"), true, true, 0});
  repBar_->setEnabled(false);
  connect(repBar_, &Toolbar::ButtonClick, this, &Spr::RepBarButtonClick);
}

void Spr::BuildStatusBar() {
  frameInfo_ = new StatusBar(this);
  frameInfo_->setGeometry(0, Px(4905), Px(4260), Px(345));
  frameInfo_->AddPanel("Total Frames :", Px(1715));
  frameInfo_->AddPanel("Current Frame :", Px(1715));
  frameInfo_->AddPanel("FPS:   8", Px(760));
}

void Spr::BuildContextMenu() {
  options_ = new QMenu("Options", this);
  QMenu* action = options_->addMenu("Action");
  action_ = action->menuAction();
  act01_ = action->addAction("Atack");
  act02_ = action->addAction("Walk");
  options_->addSeparator();  // g1
  viewPalette_ = options_->addAction("View Palette");
  action_->setEnabled(false);
  viewPalette_->setEnabled(false);
  connect(viewPalette_, &QAction::triggered, this, &Spr::ViewPaletteClick);
}

void Spr::showEvent(QShowEvent* event) {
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

void Spr::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).empty() && sprBar_->ButtonEnabled(kOpenButton)) event->acceptProposedAction();
}

void Spr::dropEvent(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  if (path.empty()) return;
  event->acceptProposedAction();
  // Opened once the drop has finished, so that its messages do not run inside the drag.
  QMetaObject::invokeMethod(this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
}

void Spr::closeEvent(QCloseEvent* event) {
  // Unload: the palette window goes with the main window.
  fps_->SetEnabled(false);
  palette_.reset();
  event->accept();
}

void Spr::SprBarButtonClick(int index) {
  const std::string& key = sprBar_->Key(index);
  if (key == "Open") {
    OpenCommand();
  } else if (key == "Save") {
    SaveCommand();
  } else if (key == "Export") {
    ExportCommandClick();
  }
}

void Spr::BeginBusy(const char* caption) {
  setWindowTitle(caption);
  for (const int index : {kOpenButton, kSaveButton, kExportButton}) sprBar_->SetButtonEnabled(index, false);
}

void Spr::BeginBusy() { BeginBusy(kWritingCaption); }

void Spr::EndBusy() {
  setWindowTitle(kAppTitle);
  for (const int index : {kOpenButton, kSaveButton, kExportButton}) sprBar_->SetButtonEnabled(index, true);
}

void Spr::OpenCommand() {
  const FileDialogAnswer answer = dialogs_.ShowOpen({"Open Spr ....", "Game SPR File |*.spr"});
  OpenChosen(answer);
}

void Spr::OpenFile(const std::string& path) {
  if (!sprBar_->ButtonEnabled(kOpenButton) || !sprBar_->isEnabled()) return;
  OpenChosen({path, 1});
}

void Spr::OpenChosen(const FileDialogAnswer& answer) {
  const std::string tooltipBefore = sprBG_->ToolTipText();
  sprBG_->SetToolTipText(answer.FileName);

  // Read into fresh records: while the reader's warning is up, timer ticks still draw the sprite
  // that was open, which is replaced only once the box is closed.
  SprHeader header;
  SprFrames frames;
  const OpenResult opened = OpenSpr(answer.FileName, header, frames);
  if (opened.outcome == OpenOutcome::NoPath) return;
  if (const auto message = OpenErrorMessage(opened)) dialogs_.MsgBox(message->text, MessageIcon::Warning, message->title);
  if (opened.outcome == OpenOutcome::Damaged) {
    // The reader has said why; the window stays exactly as it was before the click.
    sprBG_->SetToolTipText(tooltipBefore);
    return;
  }
  header_ = std::move(header);
  frames_ = std::move(frames);

  BeginBusy(kLoadingCaption);
  frameInfo_->SetText(1, "Total Frames : " + SignSpaceText(std::int64_t{header_.Count}));
  frameInfo_->SetValue(1, static_cast<std::int16_t>(header_.Count));
  frameInfo_->SetText(2, std::string("Current Frame : ") + "1");
  frameInfo_->SetValue(2, std::int16_t{1});
  FillPalette();
  widthsAsRead_.clear();
  for (const SprFrame& frame : frames_) widthsAsRead_.push_back(frame.Width);
  view_.pan = {};  // a new sprite is placed by the rule again
  sprBG_->SetBackColor(palette_->PalColor(0).BackColor());
  sprBG_->SetToolTipText(answer.FileName);
  DrawCurrentFrame();
  if (!repBar_->isEnabled()) {  // only the first Open that gets this far
    viewPalette_->setEnabled(true);
    sprBar_->SetButtonEnabled(kSaveButton, true);
    sprBar_->SetButtonEnabled(kExportButton, true);
    repBar_->setEnabled(true);
    action_->setEnabled(true);
  }
  EndBusy();
}

void Spr::SaveCommand() {
  // Saving writes nothing, so choosing an existing name asks no replace question.
  const FileDialogAnswer answer = dialogs_.ShowSave({"Save Spr as...", "Sprite |*.spr", {1}});
  if (answer.FileName.empty()) return;
  BeginBusy(kWritingCaption);
  // Saving a sprite is not part of this program: the chosen name is not used.
  dialogs_.MsgBox("no implementado", MessageIcon::None);
  EndBusy();
}

void Spr::ExportCommandClick() { RunExportCommand(*this, gif_); }

SaveDialogAnswer Spr::ShowSaveDialog(const std::string& title, const std::string& filter,
                                     const std::vector<int>& entriesNotWritten) {
  const FileDialogAnswer answer = dialogs_.ShowSave({title, filter, entriesNotWritten});
  return {answer.FileName, answer.FilterIndex};
}

bool Spr::AskToReplace(const std::string& title, const std::string& text) { return dialogs_.AskYesNo(text, title); }

void Spr::ProcessEvents() { QCoreApplication::processEvents(); }

void Spr::ShowWarning(const std::string& title, const std::string& text) {
  dialogs_.MsgBox(text, MessageIcon::Warning, title);
}

SprPal& Spr::LoadPalette() {
  if (!palette_) {
    palette_ = std::make_unique<SprPal>();
    palette_->setFont(font());
    // First placed beside the main window, on its right when the screen has room, else on its left.
    const QRect frame = frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = this->screen()) {
      const QRect area = screen->availableGeometry();
      if (at.x() + palette_->width() > area.right()) at.setX(std::max(area.left(), frame.left() - palette_->width() - 8));
      at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - palette_->height())));
    }
    palette_->move(at);
  }
  return *palette_;
}

void Spr::FillPalette() {
  if (!LoadPalette().Fill(header_.Palette)) dialogs_.MsgBox(kNoPaletteText, MessageIcon::Information, kNoPaletteTitle);
}

void Spr::ViewPaletteClick() {
  SprPal& palette = LoadPalette();
  if (viewPalette_->text() == "Show Palette") {
    palette.show();
    viewPalette_->setText("Hide Palette");
  } else {
    palette.hide();
    viewPalette_->setText("Show Palette");
  }
}

void Spr::SprBGMouseDown(Qt::MouseButton button) {
  if (button == Qt::RightButton) options_->popup(QCursor::pos());
}

}  // namespace pellmire
