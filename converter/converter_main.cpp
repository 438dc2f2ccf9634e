// pellmire-export: the command-line converter.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "converter/command_line.h"
#include "converter/batch_run.h"
#include "converter/cpus.h"
#include "converter/one_file.h"
#include "converter/info.h"
#include "converter/inputs.h"
#include "converter/memory.h"
#include "converter/thumbnail_command.h"
#include "safefile/temp_files.h"
#include "parallel/worker_pool.h"

#ifndef PELLMIRE_VERSION
#define PELLMIRE_VERSION "unknown"
#endif

namespace {

int UsageError(const std::string& problem) {
  std::cerr << "pellmire-export: " << problem << "\nTry 'pellmire-export --help'.\n";
  return 2;
}

// The operands, then the paths of every --files-from list. False when a list cannot be read.
bool GatherInputs(const pellmire::converter::ConverterCommand& cmd, pellmire::converter::InputList& inputs) {
  std::string reading;  // the list being read, for the message when memory runs out
  int fd = -1;
  try {
    std::vector<std::string> paths = cmd.operands;
    for (const std::string& list : cmd.filesFrom) {
      reading = list;
      std::string text;
      fd = list == "-" ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
      bool ok = fd >= 0;
      char buffer[65536];
      for (ssize_t got = 0; ok && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
          ok = errno == EINTR;
          continue;
        }
        text.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string why = ok ? "" : std::strerror(errno);
      if (fd > STDIN_FILENO) ::close(fd);
      fd = -1;
      if (!ok) {
        std::cerr << "pellmire-export: " << list << ": " << why << '\n';
        return false;
      }
      const auto more = pellmire::converter::SplitFileList(text, cmd.nulSeparated);
      paths.insert(paths.end(), more.begin(), more.end());
    }
    reading.clear();
    pellmire::converter::CollectInputs(paths, inputs);
  } catch (const std::bad_alloc&) {
    // A list without end (--files-from /dev/zero) fills the memory: a message, not an abort.
    if (fd > STDIN_FILENO) ::close(fd);
    std::cerr << "pellmire-export: " << (reading.empty() ? std::string("the inputs") : reading) << ": Not enough memory\n";
    return false;
  }
  return true;
}

// The file list, --info and --help reach standard output through std::cout, whose buffer is
// written at the end: on a full disk or a closed descriptor they are lost, which is a failure
// like any other write, not an exit code 0.
int WithStandardOutputWritten(int code) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.bad()) return code;
  const int e = errno;
  std::cerr << "pellmire-export: standard output: " << (e != 0 ? std::strerror(e) : "write error") << '\n';
  return code == 0 ? 1 : code;
}

int RunCommand(const pellmire::converter::ConverterCommand& cmd, std::int32_t threads) {
  using namespace pellmire::converter;
  switch (cmd.mode) {
    case ConverterMode::Help:
      std::cout << UsageText();
      return 0;
    case ConverterMode::Version:
      std::cout << "pellmire-export " << PELLMIRE_VERSION << '\n';
      return 0;
    case ConverterMode::Info: {
      if (!cmd.json) return PrintSpriteInfo(cmd.operands[0], std::cout, std::cerr, cmd.maxDecoded);
      InputList inputs;
      if (!GatherInputs(cmd, inputs)) return 1;
      return PrintSpriteInfoJson(inputs, std::cout, std::cerr, cmd.maxDecoded);
    }
    case ConverterMode::OneFile: {
      const ExportArgs one{cmd.form, cmd.frame, cmd.operands[0], cmd.operands[1]};
      const ExportSettings settings{cmd.png, threads, cmd.quiet, cmd.maxDecoded};
      const int code = RunExport(one, settings, std::cout, std::cerr);
      if (code == 2) std::cerr << "Try 'pellmire-export --help'.\n";
      return code;
    }
    case ConverterMode::Batch: {
      InputList inputs;
      if (!GatherInputs(cmd, inputs)) return 1;
      BatchSettings settings;
      settings.form = cmd.form;
      settings.frame = cmd.frame;
      settings.outDir = cmd.outDir;
      settings.png = cmd.png;
      settings.threads = threads;
      settings.quiet = cmd.quiet;
      settings.maxDecoded = cmd.maxDecoded;
      settings.progress = ::isatty(STDERR_FILENO) != 0;
      return RunBatch(inputs, settings, std::cerr);
    }
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellmire::converter;
  PrepareMemory();
  pellmire::InstallTempFileCleanup();  // SIGINT, SIGTERM, SIGHUP remove temporary files; SIGXFSZ is a write error
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The file manager's thumbnailer entry: a form of its own, with its own arguments.
  if (!args.empty() && args[0] == "--thumbnail") return RunThumbnail(args, std::cout, std::cerr);
  std::string error;
  const auto cmd = ParseCommand(args, error);
  if (!cmd) return UsageError(error);
  const std::int32_t threads = cmd->threads > 0 ? cmd->threads : DefaultThreads();
  // The workers start while the inputs are found, read and checked.
  if (cmd->mode == ConverterMode::OneFile || cmd->mode == ConverterMode::Batch) pellmire::PrepareWorkers(threads);

  return WithStandardOutputWritten(RunCommand(*cmd, threads));
}
