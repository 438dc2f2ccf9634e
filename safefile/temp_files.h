// Temporary files that an interrupted run must not leave behind.
//
// Every temporary file a ReplacingFile creates is registered here until it is renamed or removed.
// On SIGINT, SIGTERM or SIGHUP (and SIGPIPE, where a broken pipe ends the process) the handler
// removes the registered files and then dies of the same signal with its default action, so the
// exit status stays the conventional 128 + signal number.
// From the handler's start no thread creates another temporary file: a thread about to waits
// there for the end.
// Plain POSIX: the handler only calls unlinkat and reads a fixed table.
#pragma once

#include <signal.h>

#include <cstddef>

namespace pellmire {

// What a write into a pipe whose reader has gone does: end the process quietly, as command-line
// tools do in a pipeline (the default), or fail with EPIPE as a write error (a window must not
// vanish because a pipe it was exporting to was closed).
enum class BrokenPipe { Ends, IsWriteError };

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, and for SIGPIPE when a broken pipe ends
// the process (a signal the process was started with ignored, as under nohup, stays ignored),
// and ignores SIGXFSZ so that a write past the file size limit (ulimit -f) fails with EFBIG and
// is reported like any other write error.
void InstallTempFileCleanup(BrokenPipe brokenPipe = BrokenPipe::Ends);

// Creating a temporary file and registering it is one step for the handler: while a TempFileCreation
// is alive, those signals are blocked in this thread, and a handler that runs in another
// thread waits until the file is registered, so a signal can never fall between the two.
class TempFileCreation {
 public:
  TempFileCreation();
  ~TempFileCreation();
  TempFileCreation(const TempFileCreation&) = delete;
  TempFileCreation& operator=(const TempFileCreation&) = delete;

 private:
  sigset_t previous_;
};

// Registers the file `name` in the folder open as `folderFd` (which must stay open until the file
// is released). Returns a slot to release, or -1 when the table is full (the file then still goes
// when its writer fails, but not on a signal).
int RegisterTempFile(int folderFd, const char* name);
void ReleaseTempFile(int slot);

// Removes every registered file now; what the handler does before it re-raises the signal.
void RemoveRegisteredTempFiles();

// The prefix and suffix of every temporary name: ".pellmire-" 12 random letters or digits ".tmp".
inline constexpr const char* kTempPrefix = ".pellmire-";
inline constexpr const char* kTempSuffix = ".tmp";
inline constexpr std::size_t kTempRandomLength = 12;

}  // namespace pellmire
