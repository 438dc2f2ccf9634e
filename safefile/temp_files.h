// Temporary files that an interrupted run must not leave behind.
//
// Every temporary file a ReplacingFile creates is registered here until it is renamed or removed.
// On SIGINT, SIGTERM or SIGHUP (and SIGPIPE, where a broken pipe ends the process) the registered
// files are removed and the process dies of the same signal with its default action, so the exit
// status stays the conventional 128 + signal number.
//
// The handler never waits for another thread: a thread stopped by the signal may hold any lock
// (the C library's heap among them), so waiting for a thread that needs one could hang the
// process for ever. It marks the process as dying and, when no thread is between creating a
// temporary file and registering it, removes the files and dies at once. Otherwise it returns,
// and the last thread to leave that step, which then has its file registered, removes the files
// and ends the process itself. From the first signal on, no thread creates another temporary
// file. Plain POSIX: the handler only uses atomics, unlinkat, sigaction and raise.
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

// Creating a temporary file and registering it is one step for the signal handling: while a
// TempFileCreation is alive, those signals are blocked in this thread, and a signal taken by
// another thread meanwhile ends the process only once this one's file is registered (the
// destructor does it). Once the process is dying, constructing one never returns: the thread
// waits for the end.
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

// Removes every registered file now: what the signal handling does before the process dies.
// Async-signal-safe.
void RemoveRegisteredTempFiles();

// Ends the process as a signal would, but with `exitCode` (a run that cannot go on, out of
// memory): from now on no temporary file is created, every one is registered and removed, then
// the process exits at once (_exit: nothing else runs). Never returns.
[[noreturn]] void EndProcess(int exitCode);

// The prefix and suffix of every temporary name: ".pellmire-" 12 random letters or digits ".tmp".
inline constexpr const char* kTempPrefix = ".pellmire-";
inline constexpr const char* kTempSuffix = ".tmp";
inline constexpr std::size_t kTempRandomLength = 12;

}  // namespace pellmire
