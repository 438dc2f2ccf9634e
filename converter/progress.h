// The progress line of a many-file run on a terminal: files done of the total, files per second
// and the time left, redrawn in place on standard error and cleared at the end. Messages printed
// meanwhile clear it first, so every error stays on a line of its own. Safe to call from many
// threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace pellmire::converter {

class ProgressLine {
 public:
  // `shown` false: only messages are printed.
  ProgressLine(std::ostream& err, std::int64_t total, bool shown);
  void FileDone();
  // Prints one line (a failure), keeping the progress line below it.
  void Message(const std::string& line);
  // Clears the progress line.
  void Finish();

 private:
  void Draw(std::chrono::steady_clock::time_point now);

  std::ostream& err_;
  std::int64_t total_;
  bool shown_;
  std::int64_t done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  std::mutex mutex_;
};

// The text of the line: "12 of 2000 files, 850 files/s, 3 s left".
std::string ProgressText(std::int64_t done, std::int64_t total, double seconds);

}  // namespace pellmire::converter
