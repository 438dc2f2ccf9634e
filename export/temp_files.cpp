#include "export/temp_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pellmire {

namespace {

// Enough for every file the converter's threads can have open at once.
constexpr int kSlots = 256;
constexpr std::size_t kNameMax = 64;  // temporary names are about 26 bytes

enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[kNameMax] = {};
};

Slot g_slots[kSlots];

void OnSignal(int sig) {
  const int saved = errno;
  RemoveRegisteredTempFiles();
  // Die of the same signal, so that the parent sees 128 + sig.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

}  // namespace

int RegisterTempFile(int folderFd, const char* name) {
  if (std::strlen(name) >= kNameMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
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
  if (slot < 0 || slot >= kSlots) return;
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
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // While one signal is being handled the others wait: the files are removed once, then the
    // process dies of the first signal.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(sig, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  if (brokenPipe == BrokenPipe::IsWriteError) ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace pellmire
