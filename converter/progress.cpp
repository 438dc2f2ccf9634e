/*
 * Counts finished files and keeps a status line current by erasing and rewriting it in place.
 * FileDone, Message and Finish hold the mutex while they touch the count, the flags or the stream;
 * Draw takes no lock and relies on its caller for it. Finish turns drawing off for good, but later
 * messages still print.
 */
#include "converter/progress.h"

#include <cmath>
#include <ostream>

namespace pellmire::converter {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// Back to the first column, then the terminal sequence that erases to the end of the line, so a
// shorter text leaves no remains.
constexpr const char* kClear = "\r\033[K";

}  // namespace

std::string ProgressText(std::int64_t done, std::int64_t total, double seconds) {
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " files";
  if (done > 0 && seconds > 0) {
    const double rate = static_cast<double>(done) / seconds;
    // With 12 of 2000 files done in 0.5 s the rate is 24 files/s, and 1988 / 24 = 82.8 rounds up
    // to 83 s left.
    const auto left = static_cast<std::int64_t>(std::ceil(static_cast<double>(total - done) / rate));
    text += ", " + std::to_string(static_cast<std::int64_t>(std::llround(rate))) + " files/s, " +
            std::to_string(left) + " s left";
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& err, std::int64_t total, bool shown)
    : err_(err), total_(total), shown_(shown), start_(std::chrono::steady_clock::now()) {
  if (shown_) Draw(start_);
}

void ProgressLine::Draw(std::chrono::steady_clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  err_ << kClear << "pellmire-export: " << ProgressText(done_, total_, seconds) << std::flush;
  drawn_ = true;
  lastDraw_ = now;
}

void ProgressLine::FileDone() {
  std::lock_guard lock(mutex_);
  ++done_;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ >= kRedrawEvery) Draw(now);
}

void ProgressLine::Message(const std::string& line) {
  // The line and its newline in one write: a line written meanwhile by other means (the one a
  // run out of memory ends with) never lands inside it.
  const std::string whole = line + '\n';
  std::lock_guard lock(mutex_);
  if (drawn_) err_ << kClear;
  err_ << whole;
  if (shown_) Draw(std::chrono::steady_clock::now());
  err_.flush();
}

void ProgressLine::Finish() {
  std::lock_guard lock(mutex_);
  if (drawn_) err_ << kClear << std::flush;
  drawn_ = false;
  shown_ = false;
}

}  // namespace pellmire::converter
