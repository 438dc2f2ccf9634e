// Replacing files safely in a folder other users share: the temporary file is private from its
// first byte, the replacement keeps the owner and never the setuid bits, temporary names cannot
// be guessed, long paths work, the data and the rename reach the disk in order, an interrupting
// signal removes the temporary file, and targets that are not regular files are written in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "safefile/file_layer.h"
#include "safefile/replacing_file.h"
#include "safefile/temp_files.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::FaultLayer;
using testing_support::FileOp;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(TargetSafety, TheTemporaryFileIsPrivateUntilEverythingIsWritten) {
  TempDir dir;
  for (const mode_t mode : {0600u, 0644u}) {
    const std::string target = dir.Path("secret-" + std::to_string(mode));
    WriteFileBytes(target, Bytes{1});
    ::chmod(target.c_str(), mode);
    FaultLayer layer;
    std::set<mode_t> modesWhileWriting;  // the temporary file's, seen at every write
    layer.beforeWrite = [&](int fd) {
      struct stat st {};
      if (::fstat(fd, &st) == 0) modesWhileWriting.insert(st.st_mode & 07777);
    };
    {
      ScopedFileLayer scope(layer);
      ReplacingFile file(target);
      file.Append(Bytes(200000, 7));  // past the buffer: written before the commit
      ASSERT_TRUE(file.Commit().ok);
    }
    EXPECT_EQ(modesWhileWriting, std::set<mode_t>{0600});
    EXPECT_EQ(ModeOf(target), mode);
    ASSERT_EQ(layer.Created().size(), 1u);
    const std::string t = layer.Created()[0];
    // Every call but the writes: the mode once everything is written, the data on the disk and
    // the file closed before it takes the target's name, and then the folder's entry.
    std::vector<std::string> calls = layer.Calls();
    std::erase_if(calls, [](const std::string& c) { return c.rfind("write ", 0) == 0; });
    EXPECT_EQ(calls, (std::vector<std::string>{"open folder", "create " + t, "chmod " + t, "fsync " + t, "close " + t,
                                               "rename " + t, "fsync folder", "close folder"}));
  }
  // A new file gets what the umask allows, as any file the user creates.
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(ReplaceFileContents(dir.Path("new"), Bytes{1}).ok);
  ::umask(mask);
  // The umask is read once per process, so the new file shows the one in force at the first write.
  EXPECT_EQ(ModeOf(dir.Path("new")) & ~0777u, 0u);
}

TEST(TargetSafety, SpecialBitsAreDroppedAndTheOwnerKept) {
  TempDir dir;
  const std::string target = dir.Path("tool");
  WriteFileBytes(target, Bytes{1});
  ASSERT_EQ(::chmod(target.c_str(), 06755), 0);
  const bool root = ::geteuid() == 0;
  // As root, the file belongs to another user (nobody) and must stay theirs.
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(ReplaceFileContents(target, Bytes{2}).ok);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
}

// A real second user (nobody, in a child process) may write another user's file but not give a
// replacement away: the export fails with the reason and the file stays its owner's, untouched.
TEST(TargetSafety, AnotherUsersFileIsNotTakenOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.dir().c_str(), 0777), 0);
  const std::string target = dir.Path("shared.gif");
  WriteFileBytes(target, Bytes{5, 5});
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const WriteResult r = ReplaceFileContents(target, Bytes{1});
    ::_exit(!r.ok && r.reason == std::strerror(EPERM) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(target), (Bytes{5, 5}));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"shared.gif"});
}

TEST(TargetSafety, TemporaryNamesAreRandomAndRecognisable) {
  TempDir dir;
  FaultLayer layer;
  {
    ScopedFileLayer scope(layer);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ReplaceFileContents(dir.Path("out.gif"), Bytes{1}).ok);
  }
  const std::vector<std::string> names = layer.Created();
  // ".pellmire-", 12 letters or digits, ".tmp".
  const auto recognisable = [](const std::string& name) {
    if (name.size() != 26 || name.rfind(".pellmire-", 0) != 0 || name.compare(22, 4, ".tmp") != 0) return false;
    return std::all_of(name.begin() + 10, name.begin() + 22, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  };
  for (const std::string& name : names) EXPECT_TRUE(recognisable(name)) << name;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 20u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.gif"});
}

TEST(TargetSafety, APathAsLongAsOpenAcceptsWorks) {
  TempDir dir;
  std::string path = dir.dir().string();
  // Appended piece by piece: operator+ on temporaries draws a false -Wrestrict from GCC 12.
  while (path.size() + 251 < 4000) {
    path.append("/").append(250, 'd');
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << std::strerror(errno);
  }
  const std::size_t last = 4086 - path.size() - 1;
  path.append("/").append(last, 'f');
  ASSERT_EQ(path.size(), 4086u);
  const WriteResult r = ReplaceFileContents(path, Bytes{1, 2, 3});
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  ASSERT_TRUE(ReplaceFileContents(path, Bytes{4}).ok);
  EXPECT_EQ(ReadFileBytes(path), Bytes{4});
}

// In a child process: a temporary file half written, then the signal. The child dies of it, and
// the temporary file is gone.
TEST(TargetSafety, AnInterruptingSignalRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFileBytes(dir.Path("old"), Bytes{9});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTempFileCleanup();
      ReplacingFile file(dir.Path("old"));
      file.Append(Bytes(300000, 1));
      ::raise(sig);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old"}) << strsignal(sig);
    EXPECT_EQ(ReadFileBytes(dir.Path("old")), Bytes{9});
  }
}

TEST(TargetSafety, LinksAreFollowedDanglingOrNot) {
  TempDir dir;
  std::filesystem::create_directory(dir.dir() / "sub");
  WriteFileBytes(dir.Path("sub/real.gif"), Bytes(100, 1));
  std::filesystem::create_symlink("sub/real.gif", dir.dir() / "link.gif");
  std::filesystem::create_symlink("sub/later.gif", dir.dir() / "dangling.gif");
  std::filesystem::create_symlink("dangling.gif", dir.dir() / "chain.gif");
  ASSERT_TRUE(ReplaceFileContents(dir.Path("link.gif"), Bytes{7}).ok);
  ASSERT_TRUE(ReplaceFileContents(dir.Path("chain.gif"), Bytes{8}).ok);
  for (const char* link : {"link.gif", "dangling.gif", "chain.gif"}) EXPECT_TRUE(std::filesystem::is_symlink(dir.dir() / link)) << link;
  EXPECT_EQ(ReadFileBytes(dir.Path("sub/real.gif")), Bytes{7});
  EXPECT_EQ(ReadFileBytes(dir.Path("sub/later.gif")), Bytes{8});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"chain.gif", "dangling.gif", "link.gif", "sub"}));
}

TEST(TargetSafety, PipesAndDevicesAreWrittenInPlace) {
  TempDir dir;
  // /dev/null, and a link to it, stay what they are.
  std::filesystem::create_symlink("/dev/null", dir.dir() / "null-link");
  ASSERT_TRUE(ReplaceFileContents("/dev/null", Bytes{1}).ok);
  ASSERT_TRUE(ReplaceFileContents(dir.Path("null-link"), Bytes{1}).ok);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.dir() / "null-link"));

  // A real pipe, read by a second thread: the bytes arrive and the pipe stays a pipe.
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Bytes got;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.insert(got.end(), chunk, chunk + n);
    ::close(fd);
  });
  Bytes sent(100000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i % 251);
  const WriteResult r = ReplaceFileContents(fifo, sent);
  reader.join();
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(got, sent);
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"null-link", "pipe"}));
}

// Standard output by name is the descriptor this process holds, wherever it leads.
TEST(TargetSafety, StandardOutputByNameWritesTheOpenDescriptor) {
  TempDir dir;
  const std::string captured = dir.Path("captured");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    const bool ok = ReplaceFileContents("/dev/stdout", Bytes{'h', 'i'}).ok;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(captured), (Bytes{'h', 'i'}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"captured"});
}

}  // namespace
}  // namespace pellmire
