/*
 * Runs a program as a child process with its output sent to temporary files, which the parent
 * reads back once the child has ended, so no pipe can fill and block it.
 */
#include "tests/pack/process_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pellmire::pack::testing_process {

namespace {

// The child's writes moved the shared file offset, hence the rewind; closing deletes the temporary
// file.
std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  std::fclose(file);
  return text;
}

}  // namespace

Run RunProgram(const std::string& program, const std::vector<std::string>& args, std::uint64_t fileSizeLimit) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(err), 2);
    // 0 keeps the inherited limit; any other also caps stdout and stderr, which are regular files
    // here.
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Run run;
  // Death by signal 9 gives 137; a failed exec gives 127.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  return run;
}

}  // namespace pellmire::pack::testing_process
