#include "cli/standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>

namespace pellmire::cli {

namespace {

// std::cout's buffer over descriptor 1 that keeps the reason of the first write that fails:
// stdio keeps only that one failed, and a later call's errno is anyone's. It has no put area, so
// every write comes here and takes the lock: threads print whole lines, as through stdio.
class ReasonKeepingBuffer final : public std::streambuf {
 public:
  int Reason() {
    const std::lock_guard lock(mutex_);
    return reason_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard lock(mutex_);
    for (std::streamsize left = n; left > 0;) {
      if (used_ == buffer_.size() && !Drain()) return 0;
      const std::size_t take = std::min(buffer_.size() - used_, static_cast<std::size_t>(left));
      std::memcpy(buffer_.data() + used_, s, take);
      used_ += take;
      s += take;
      left -= static_cast<std::streamsize>(take);
    }
    return n;
  }
  int sync() override {
    const std::lock_guard lock(mutex_);
    return Drain() ? 0 : -1;
  }

 private:
  bool Drain() {
    std::size_t at = 0;
    while (at < used_ && reason_ == 0) {
      const ssize_t put = ::write(STDOUT_FILENO, buffer_.data() + at, used_ - at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        reason_ = put < 0 ? errno : EIO;
        break;
      }
      at += static_cast<std::size_t>(put);
    }
    used_ = 0;
    return reason_ == 0;
  }

  std::mutex mutex_;
  std::array<char, 1 << 16> buffer_{};
  std::size_t used_ = 0;
  int reason_ = 0;
};

ReasonKeepingBuffer* installed = nullptr;

}  // namespace

void KeepStandardOutputReasons() {
  // Never destroyed: std::cout is flushed once more as the program ends, after every static.
  static ReasonKeepingBuffer* const buffer = new ReasonKeepingBuffer;
  std::cout.rdbuf(buffer);
  installed = buffer;
  // A terminal sees each line as it is printed, as stdio's line buffering gave it.
  if (::isatty(STDOUT_FILENO) != 0) std::cout << std::unitbuf;
}

int WithStandardOutputWritten(int code, std::string_view program) {
  errno = 0;
  if (installed != nullptr) {
    std::cout.flush();
    if (installed->Reason() == 0 && !std::cout.bad()) return code;
    std::cerr << program << ": standard output: "
              << std::strerror(installed->Reason() != 0 ? installed->Reason() : EIO) << '\n';
    return code == 0 ? 1 : code;
  }
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.bad()) return code;
  const int e = errno;
  std::cerr << program << ": standard output: " << (e != 0 ? std::strerror(e) : "write error") << '\n';
  return code == 0 ? 1 : code;
}

}  // namespace pellmire::cli
