// A signal while another thread is creating a temporary file. The creating thread is held inside
// that step by a lock the signalled thread holds, as a thread blocked in malloc is held by the
// heap's lock when the signal stops the thread that has it: the process must still die of the
// signal at once, with no temporary file left, and no thread may create one after the signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "safefile/file_layer.h"
#include "safefile/replacing_file.h"
#include "safefile/temp_files.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::TempDir;

// Creates the file for real, then waits for `held` before it returns: the creating step stopped
// between the file's creation and its registration.
class HeldCreation final : public FileLayer {
 public:
  int CreateNew(int folderFd, const std::string& name, int& fd) override {
    const int e = FileLayer::CreateNew(folderFd, name, fd);
    created.fetch_add(1);
    created.notify_all();
    const std::lock_guard wait(held);
    return e;
  }
  std::mutex held;
  std::atomic<int> created{0};
};

// The child's status, or -1 when it is still alive after 20 seconds (then it is killed): a hang.
int StatusWithin(pid_t child) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

TEST(SignalCleanup, ASignalWhileAnotherThreadCreatesAFileEndsTheProcess) {
  // With a second thread that starts a file after the signal: it must not create one.
  for (const bool lateCreator : {false, true}) {
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTempFileCleanup();
      HeldCreation layer;
      const ScopedFileLayer scope(layer);
      layer.held.lock();
      std::thread creator([&] { const ReplacingFile file(dir.Path("a.gif")); });
      layer.created.wait(0);
      // The signal is taken by this thread, which holds what the creating thread waits for.
      ::raise(SIGTERM);
      std::thread late;
      if (lateCreator) {
        late = std::thread([&] { const ReplacingFile file(dir.Path("b.gif")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      layer.held.unlock();  // the creating step goes on, and ends the process
      creator.join();
      if (late.joinable()) late.join();
      ::_exit(layer.created.load() == 1 ? 0 : 3);  // not reached
    }
    const int status = StatusWithin(child);
    ASSERT_NE(status, -1) << "the signalled process hung";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << (lateCreator ? "with a late creator" : "");
  }
}

}  // namespace
}  // namespace pellmire
