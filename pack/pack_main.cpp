// pellmire-pack: writes SPR sprites from image frames, sprite sheets and other sprites. Prepares
// the process (signals, workers) and runs what its command line asks for.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cpus.h"
#include "cli/standard_output.h"
#include "pack/pack_command_line.h"
#include "pack/run_pack.h"
#include "parallel/worker_pool.h"
#include "safefile/temp_files.h"

int main(int argc, char** argv) {
  using namespace pellmire::pack;
  pellmire::InstallTempFileCleanup();  // SIGINT, SIGTERM, SIGHUP remove the temporary file; SIGXFSZ is a write error
  std::string problem;
  std::optional<PackCommand> cmd = ParsePackCommand(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!cmd) return ReportPackUsageError(problem, std::cerr);
  if (cmd->threads == 0) cmd->threads = pellmire::cli::DefaultThreads();
  // The workers start while the first input is read.
  if (cmd->mode == PackMode::Pack) pellmire::PrepareWorkers(cmd->threads);
  return pellmire::cli::WithStandardOutputWritten(RunPackCommand(*cmd, std::cout, std::cerr), "pellmire-pack");
}
