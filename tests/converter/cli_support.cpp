/*
 * Runs the converter as a child process and hands back its output and exit code, and lists the
 * files a run left behind. One path gives the child three pipes, writes its input first and then
 * drains output and errors side by side; the other gives it a pseudo-terminal, where both streams
 * arrive mixed in err. Either way the output is read to its end before the child is waited for,
 * because a child blocked on a full pipe would never exit.
 */
#include "tests/converter/cli_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace pellmire::converter::testing_cli {

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
  // The pointers lead into the strings of args, so args must outlive the result and stay
  // unchanged; execv needs the closing null.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

void ReadAll(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // end of file, or EIO once the terminal's other side is closed
    }
  }
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal is reported as a shell does it: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Run RunConverter(const std::vector<std::string>& args, const std::string& input, int asUser) {
  std::vector<std::string> all = {PELLMIRE_EXPORT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must drop its copy of in[1] too, or its standard input would never reach end of
    // file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (asUser >= 0) {
      const auto id = static_cast<uid_t>(asUser);
      // The groups go first: after setuid the process may no longer change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 || ::setuid(id) != 0) ::_exit(127);
    }
    auto argv = Argv(all);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small inputs only: the list fits the pipe, so writing it first cannot block on our reads.
  std::size_t at = 0;
  while (at < input.size()) {
    const ssize_t put = ::write(in[1], input.data() + at, input.size() - at);
    if (put <= 0) break;
    at += static_cast<std::size_t>(put);
  }
  ::close(in[1]);
  Run run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  // Both pipes are polled together, so a child filling one is not stuck while we wait on the
  // other.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream can stay in the array.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  run.code = Wait(pid);
  return run;
}

Run RunConverterOnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> all = {PELLMIRE_EXPORT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    auto argv = Argv(all);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Run run;
  if (pid < 0) return run;
  ReadAll(terminal, run.err);
  ::close(terminal);
  run.code = Wait(pid);
  return run;
}

std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pellmire::converter::testing_cli
