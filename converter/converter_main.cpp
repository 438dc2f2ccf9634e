// pellmire-export: the command-line converter. Prepares the process (memory, signals, workers)
// and runs the mode its command line asks for.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cpus.h"
#include "cli/standard_output.h"
#include "converter/command_line.h"
#include "converter/descriptors.h"
#include "converter/memory.h"
#include "converter/out_of_memory.h"
#include "converter/run_command.h"
#include "parallel/worker_pool.h"
#include "safefile/temp_files.h"

int main(int argc, char** argv) {
  using namespace pellmire::converter;
  pellmire::cli::KeepStandardOutputReasons();
  PrepareMemory();
  pellmire::InstallTempFileCleanup();  // SIGINT, SIGTERM, SIGHUP remove temporary files; SIGXFSZ is a write error
  EndForLackOfMemoryOnTerminate();     // in whatever thread memory runs out: a line and exit code 1, never an abort
  UsageError error;
  std::optional<ConverterCommand> cmd = ParseCommand(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cmd) return ReportUsageError(error, std::cerr);
  if (cmd->threads == 0) cmd->threads = pellmire::cli::DefaultThreads();
  // Under a low descriptor limit (ulimit -n), fewer threads: everything converts, more slowly.
  cmd->threads = std::min(cmd->threads, ShareOfThisProcess().threads);
  cmd->progress = ::isatty(STDERR_FILENO) != 0;
  // The workers start while the inputs are found, read and checked.
  if (UsesWorkers(cmd->mode)) pellmire::PrepareWorkers(cmd->threads);
  try {
    return pellmire::cli::WithStandardOutputWritten(RunCommand(*cmd, std::cout, std::cerr), "pellmire-export");
  } catch (const std::bad_alloc&) {
    EndForLackOfMemory();
  }
}
