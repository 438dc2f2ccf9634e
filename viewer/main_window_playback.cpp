// Frame navigation and playback of the main window: the playback toolbar's buttons, the animation
// timer and its speed, going to a frame by number, and drawing the current frame.
#include <algorithm>
#include <limits>
#include <optional>

#include "sprite/frame_unpack.h"
#include "viewer/draw_frame.h"
#include "viewer/main_window.h"
#include "viewer/playback_speed.h"
#include "viewer/toolkit/sign_space_text.h"

namespace pellmire {

namespace {

constexpr const char* kGoToFrameTitle = "Pellmire - Go to Frame";

// K + 1 keeps the type K is held in: an integer stays an integer, a real a real.
PanelValue OneMore(const PanelValue& k) {
  const double next = PanelNumber(k) + 1.0;
  if (HoldsReal(k)) return next;
  return static_cast<std::int16_t>(next);
}

}  // namespace

void MainWindow::PlaybackToolbarClick(int index) {
  const std::string& key = playbackToolbar_->Key(index);
  if (key == "First") {
    First();
  } else if (key == "Prev") {
    Prev();
  } else if (key == "Next") {
    Next();
  } else if (key == "Last") {
    Last();
  } else if (key == "Play") {
    // The toolkit has already pressed Play.
    playbackToolbar_->SetValue(PlaybackButton::kPause, 0);
    animationTimer_->SetEnabled(true);
  } else if (key == "Pause") {
    playbackToolbar_->SetValue(PlaybackButton::kPlay, 0);
    animationTimer_->SetEnabled(false);
  }
}

void MainWindow::First() {
  frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, std::int16_t{1});
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void MainWindow::Prev() {
  // K is held as a real from here.
  if (CurrentFrame() > 1) frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, CurrentFrame() - 1.0);
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void MainWindow::Next() {
  if (FrameCount() > CurrentFrame()) {
    frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, OneMore(frameStatusBar_->Value(StatusPanel::kCurrentFrame)));
  }
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void MainWindow::Last() {
  // K becomes a copy of N; an empty sprite has no last frame, so K stays at 1 (element 0).
  if (FrameCount() >= 1) {
    frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, frameStatusBar_->Value(StatusPanel::kFrameCount));
  } else {
    frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, std::int16_t{1});
  }
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void MainWindow::AnimationTick() {
  if (FrameCount() > CurrentFrame()) {
    frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, OneMore(frameStatusBar_->Value(StatusPanel::kCurrentFrame)));
    ShowCurrentFrameText();
  } else if (playbackToolbar_->Value(PlaybackButton::kLoop) == 1) {
    frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, std::int16_t{1});
    ShowCurrentFrameText();
  } else {
    animationTimer_->SetEnabled(false);
    playbackToolbar_->SetValue(PlaybackButton::kPlay, 0);
    playbackToolbar_->SetValue(PlaybackButton::kPause, 1);
  }
  DrawCurrentFrame();
}

void MainWindow::ShowCurrentFrameText() {
  frameStatusBar_->SetText(StatusPanel::kCurrentFrame, "Current Frame : " + SignSpaceText(CurrentFrame()));
}

void MainWindow::DrawCurrentFrame() {
  // Frame K is element K - 1. The steps keep it inside Frames; the check guards the array anyway.
  const double k = CurrentFrame();
  if (!(k >= 1) || k - 1 >= static_cast<double>(frames_.size())) return;
  const auto i = static_cast<std::size_t>(k) - 1;
  const QSize scale(InnerWidth(), InnerHeight());
  if (exporting_) {
    SprFrame copy = frames_[i];
    DrawFrame(header_, copy, *display_, *offscreenBuffer_, scale, view_);
    if (copy.Width != frames_[i].Width) drawnWhileExporting_.push_back(i);
  } else {
    DrawFrame(header_, frames_[i], *display_, *offscreenBuffer_, scale, view_);
  }
  ShowFrameFacts();
}

void MainWindow::WidenFramesDrawnWhileExporting() {
  for (const std::size_t i : drawnWhileExporting_) {
    if (i >= frames_.size()) continue;
    SprFrame& f = frames_[i];
    f.Width = static_cast<std::int32_t>(std::min<std::int64_t>(
        CoveringWidth(f.Width, f.Height, static_cast<std::int64_t>(f.Pixels.size())), std::numeric_limits<std::int32_t>::max() - 1));
  }
  drawnWhileExporting_.clear();
}

QPoint MainWindow::CurrentFrameCorner() const {
  const double k = CurrentFrame();
  if (!(k >= 1) || k - 1 >= static_cast<double>(frames_.size())) return {};
  const SprFrame& f = frames_[static_cast<std::size_t>(k) - 1];
  FrameView view = view_;
  const std::int64_t width = CoveringWidth(f.Width, f.Height, static_cast<std::int64_t>(f.Pixels.size()));
  return PlaceFrame(width, f.Height, QSize(InnerWidth(), InnerHeight()), QSize(display_->Width(), display_->Height()), view);
}

void MainWindow::ChangeSpeed(bool faster) {
  if (!playbackToolbar_->isEnabled()) return;
  fps_ = faster ? DoubledFps(fps_) : HalvedFps(fps_);
  animationTimer_->SetInterval(TickIntervalMs(fps_));
  frameStatusBar_->SetText(3, FpsPanelText(fps_));
}

void MainWindow::GoToFrame() {
  // A navigation, as the buttons are: only once a sprite is open, and only to a frame it has.
  if (!playbackToolbar_->isEnabled() || FrameCount() < 1) return;
  const int n = static_cast<int>(FrameCount());
  std::string label = "Frame (1 to ";
  label.append(std::to_string(n)).append("):");
  const std::optional<int> chosen = dialogs_.AskNumber(kGoToFrameTitle, label, static_cast<int>(CurrentFrame()), 1, n);
  // The sprite may have been replaced while the box was open (a drop is queued, say).
  if (!chosen || *chosen < 1 || *chosen > static_cast<int>(FrameCount())) return;
  frameStatusBar_->SetValue(StatusPanel::kCurrentFrame, static_cast<std::int16_t>(*chosen));
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void MainWindow::ShowFrameFacts() {
  const double k = CurrentFrame();
  std::string facts;
  if (k >= 1 && k - 1 < static_cast<double>(frames_.size())) {
    const auto i = static_cast<std::size_t>(k) - 1;
    const std::int32_t width = i < widthsAsRead_.size() ? widthsAsRead_[i] : frames_[i].Width;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about chains of operator+.
    facts.append("(").append(std::to_string(width)).append(" \u00d7 ").append(std::to_string(frames_[i].Height));
    facts.append(", zoom ").append(ScaleText({view_.zoom, view_.shrink})).append(")");
  }
  display_->SetToolTipFacts(facts);
}

}  // namespace pellmire
