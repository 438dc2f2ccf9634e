#include "safefile/temp_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pellmire {

namespace {

// Enough for every file the converter's threads can have open at once, the numbered files written
// out ahead of their naming (a few per thread), and the closed files a DurableBatch holds until
// their group is renamed (a few hundred).
constexpr unsigned kSlots = 8192;
constexpr std::size_t kNameMax = 64;  // temporary names are about 26 bytes

enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[kNameMax] = {};
};

Slot g_slots[kSlots];
// Threads between creating a temporary file and registering it (with the signals blocked there).
std::atomic<int> g_creating{0};
// Set by the first signal: from then on no thread creates another temporary file, so none can
// appear behind the removal of hundreds of queued files.
std::atomic<bool> g_dying{false};
// The signal the process dies of (the first one taken), or 0 when it ends with g_exitCode.
std::atomic<int> g_signal{0};
std::atomic<int> g_exitCode{1};
// Where the search for a free slot starts: round the table, so that a table holding a few
// hundred files is not searched from its start for every new one.
std::atomic<unsigned> g_nextSlot{0};

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGPIPE);
  return set;
}

// Removes the files and dies of the signal taken, by its default action. From the handler, or
// from the thread that leaves the creating step last; either way with the cleanup signals
// blocked in this thread, so the signal raised here is delivered once it is unblocked.
[[noreturn]] void Die() {
  RemoveRegisteredTempFiles();
  const int sig = g_signal.load();
  if (sig == 0) ::_exit(g_exitCode.load());
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(sig, &action, nullptr);
  ::raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached: the default action of every signal handled here ends the process.
  ::_exit(128 + sig);
}

void OnSignal(int sig) {
  const int saved = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
  // Sequentially consistent, against LeaveCreation: either this sees a thread in the creating
  // step, which then sees the process dying as it leaves, or that thread has left it with its
  // file registered.
  g_dying.store(true);
  if (g_creating.load() == 0) Die();
  // A thread is creating a temporary file: it ends the process as soon as its file is
  // registered. Waiting for it here could wait for ever on a lock this thread holds.
  errno = saved;
}

// The end of the creating step; the last thread to leave it once the process is dying ends it.
void LeaveCreation() {
  if (g_creating.fetch_sub(1) == 1 && g_dying.load()) Die();
}

}  // namespace

void EndProcess(int exitCode) {
  const sigset_t block = CleanupSignals();
  ::pthread_sigmask(SIG_BLOCK, &block, nullptr);  // a signal now would only end it the same way
  g_exitCode.store(exitCode);
  g_dying.store(true);
  // A thread in the creating step ends the process as it leaves it; this one waits for that.
  g_creating.fetch_add(1);
  LeaveCreation();
  for (;;) ::pause();
}

TempFileCreation::TempFileCreation() {
  const sigset_t block = CleanupSignals();
  ::pthread_sigmask(SIG_BLOCK, &block, &previous_);
  g_creating.fetch_add(1);
  if (g_dying.load()) {
    // The process is about to die of a signal: make nothing more, and wait for the end here
    // (this thread ends it itself when it was the last in the creating step).
    LeaveCreation();
    for (;;) ::pause();
  }
}

TempFileCreation::~TempFileCreation() {
  LeaveCreation();
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int RegisterTempFile(int folderFd, const char* name) {
  if (std::strlen(name) >= kNameMax) return -1;
  const unsigned start = g_nextSlot.fetch_add(1, std::memory_order_relaxed);
  for (unsigned k = 0; k < kSlots; ++k) {
    const int i = static_cast<int>((start + k) % kSlots);  // below kSlots
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    g_slots[i].folderFd = folderFd;
    std::strcpy(g_slots[i].name, name);
    g_slots[i].state.store(kReady);
    return i;
  }
  return -1;
}

void ReleaseTempFile(int slot) {
  if (slot < 0 || static_cast<unsigned>(slot) >= kSlots) return;
  g_slots[slot].state.store(kFilling);
  g_slots[slot].folderFd = -1;
  g_slots[slot].state.store(kFree);
}

void RemoveRegisteredTempFiles() {
  for (Slot& slot : g_slots) {
    if (slot.state.load() == kReady) ::unlinkat(slot.folderFd, slot.name, 0);
  }
}

void InstallTempFileCleanup(BrokenPipe brokenPipe) {
  // A pipe whose reader has gone (`| head`) ends a command-line run by SIGPIPE: that death, too,
  // removes the files first.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    if (sig == SIGPIPE && brokenPipe == BrokenPipe::IsWriteError) continue;
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // While one signal is being handled the others wait. The handler stays installed: a second
    // signal while a file is being created must not kill the process before its files are
    // removed. A system call the handler interrupts, when it returns, goes on.
    action.sa_mask = CleanupSignals();
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  if (brokenPipe == BrokenPipe::IsWriteError) ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace pellmire
