// Frame navigation and playback of the main window: the RepBar buttons and the Fps timer.
#include "viewer/draw_frame.h"
#include "viewer/main_window.h"
#include "viewer/toolkit/sign_space_text.h"

namespace pellmire {

namespace {

// K + 1 keeps the type K is held in: an integer stays an integer, a real a real.
PanelValue OneMore(const PanelValue& k) {
  const double next = PanelNumber(k) + 1.0;
  if (HoldsReal(k)) return next;
  return static_cast<std::int16_t>(next);
}

}  // namespace

void Spr::RepBarButtonClick(int index) {
  const std::string& key = repBar_->Key(index);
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
    repBar_->SetValue(kPauseButton, 0);
    fps_->SetEnabled(true);
  } else if (key == "Pause") {
    repBar_->SetValue(kPlayButton, 0);
    fps_->SetEnabled(false);
  }
}

void Spr::First() {
  frameInfo_->SetValue(2, std::int16_t{1});
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void Spr::Prev() {
  if (CurrentFrame() > 1) frameInfo_->SetValue(2, CurrentFrame() - 1.0);  // held as a real from here
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void Spr::Next() {
  if (FrameCount() > CurrentFrame()) frameInfo_->SetValue(2, OneMore(frameInfo_->Value(2)));
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void Spr::Last() {
  // K becomes a copy of N; an empty sprite has no last frame, so K stays at 1 (element 0).
  if (FrameCount() >= 1) {
    frameInfo_->SetValue(2, frameInfo_->Value(1));
  } else {
    frameInfo_->SetValue(2, std::int16_t{1});
  }
  ShowCurrentFrameText();
  DrawCurrentFrame();
}

void Spr::FpsTimer() {
  if (FrameCount() > CurrentFrame()) {
    frameInfo_->SetValue(2, OneMore(frameInfo_->Value(2)));
    ShowCurrentFrameText();
  } else if (repBar_->Value(kLoopButton) == 1) {
    frameInfo_->SetValue(2, std::int16_t{1});
    ShowCurrentFrameText();
  } else {
    fps_->SetEnabled(false);
    repBar_->SetValue(kPlayButton, 0);
    repBar_->SetValue(kPauseButton, 1);
  }
  DrawCurrentFrame();
}

void Spr::ShowCurrentFrameText() { frameInfo_->SetText(2, "Current Frame : " + SignSpaceText(CurrentFrame())); }

void Spr::DrawCurrentFrame() {
  // Frame K is element K - 1. The steps keep it inside Frames; the check guards the array anyway.
  const double k = CurrentFrame();
  if (!(k >= 1) || k - 1 >= static_cast<double>(frames_.size())) return;
  DrawFrame(header_, frames_[static_cast<std::size_t>(k) - 1], *sprBG_, *sprBGBuff_, QSize(ScaleWidth(), ScaleHeight()),
            view_);
  ShowFrameFacts();
}

void Spr::ShowFrameFacts() {
  const double k = CurrentFrame();
  std::string facts;
  if (k >= 1 && k - 1 < static_cast<double>(frames_.size())) {
    const auto i = static_cast<std::size_t>(k) - 1;
    const std::int32_t width = i < widthsAsRead_.size() ? widthsAsRead_[i] : frames_[i].Width;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about chains of operator+.
    facts.append("(").append(std::to_string(width)).append(" \u00d7 ").append(std::to_string(frames_[i].Height));
    facts.append(", zoom ").append(std::to_string(view_.zoom)).append("\u00d7)");
  }
  sprBG_->SetToolTipFacts(facts);
}

}  // namespace pellmire
