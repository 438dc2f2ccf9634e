// Files committed in a DurableBatch: no file takes its name before a sync that covers its data
// has returned, a failed group sync renames nothing and leaves no temporary file, a failed rename
// fails that file alone, the outcomes come back in the order they were asked for, and a signal
// in the middle of a batch removes every temporary file, queued or still being written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "safefile/durable_batch.h"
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

std::ptrdiff_t IndexOf(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

// Writes `files` targets in the dir (".../a", ".../b", ...) with one byte each in a batch of
// groups of `groupSize`, and gives back each target's outcome.
std::vector<WriteResult> WriteInBatch(const TempDir& dir, const std::vector<std::string>& names, std::size_t groupSize) {
  std::vector<WriteResult> results;
  DurableBatch batch(DurableBatch::Limits{groupSize, std::uint64_t{1} << 30, 64});
  for (const std::string& name : names) {
    const WriteResult r = ReplaceFileContents(dir.Path(name), Bytes{static_cast<std::uint8_t>(name[0])}, &batch);
    EXPECT_TRUE(r.ok) << r.reason;  // written and queued: its renaming is answered below
    batch.WhenSettled(dir.Path(name), [&](const WriteResult& settled) { results.push_back(settled); });
  }
  batch.Settle();
  return results;
}

TEST(DurableBatch, NoFileTakesItsNameBeforeASyncThatCoversItHasReturned) {
  TempDir dir;
  std::filesystem::create_directory(dir.dir() / "sub");
  const std::vector<std::string> names = {"a", "sub/b", "c", "sub/d", "e", "f", "sub/g"};
  FaultLayer layer;
  std::vector<WriteResult> results;
  {
    ScopedFileLayer scope(layer);
    results = WriteInBatch(dir, names, 3);
  }
  ASSERT_EQ(results.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(results[i].ok) << results[i].reason;
    EXPECT_EQ(results[i].path, dir.Path(names[i]));
    EXPECT_EQ(ReadFileBytes(dir.Path(names[i])), Bytes{static_cast<std::uint8_t>(names[i][0])});
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "c", "e", "f", "sub"}));
  // Every file: closed, then a whole-file-system sync, then its rename, then another sync
  // before the batch is done; and never an fsync of its own.
  const std::vector<std::string> calls = layer.Calls();
  const std::vector<std::string> temps = layer.Created();
  ASSERT_EQ(temps.size(), names.size());
  for (const std::string& t : temps) {
    const auto closed = IndexOf(calls, "close " + t);
    const auto renamed = IndexOf(calls, "rename " + t);
    ASSERT_LT(closed, renamed) << t;
    ASSERT_LT(renamed, static_cast<std::ptrdiff_t>(calls.size())) << t;
    EXPECT_NE(std::find(calls.begin() + closed, calls.begin() + renamed, "syncfs"), calls.begin() + renamed) << t;
    EXPECT_NE(std::find(calls.begin() + renamed, calls.end(), "syncfs"), calls.end()) << t;
    EXPECT_EQ(IndexOf(calls, "fsync " + t), static_cast<std::ptrdiff_t>(calls.size())) << t;
  }
  // Groups of three: three groups, two syncs each, and no folder synced one by one.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "syncfs"), 6);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync folder"), 0);
  EXPECT_EQ(layer.OpenCount(), 0u);
}

// Syncing only what a crash could lose: a file that replaces one has its data on the disk before
// its rename (one syncfs for several, an fsync for one alone); a new file is renamed without a
// sync; a name that appears after it was looked at is replaced only once the data is synced; and
// AtTheEnd adds exactly one syncfs, after the last rename.
TEST(DurableBatch, ReplacedAndAtTheEndSyncOnlyWhatACrashCouldLose) {
  using D = DurableBatch::Durability;
  struct Case {
    D durability;
    std::vector<std::string> existing;
    std::ptrdiff_t syncfsBefore, syncfsAfter;
  };
  for (const Case& c : {Case{D::Replaced, {"old1", "old2"}, 1, 0}, Case{D::AtTheEnd, {"old1"}, 0, 1}}) {
    SCOPED_TRACE(c.existing.size());
    TempDir dir;
    for (const std::string& n : c.existing) WriteFileBytes(dir.Path(n), Bytes{9});
    const std::vector<std::string> names = {"new1", "old1", "late", "old2", "new2"};
    FaultLayer layer;
    std::vector<WriteResult> results;
    int synced = -1;
    {
      ScopedFileLayer scope(layer);
      DurableBatch batch(DurableBatch::Limits{10, std::uint64_t{1} << 30, 64}, nullptr, c.durability);
      for (const std::string& name : names) {
        ASSERT_TRUE(ReplaceFileContents(dir.Path(name), Bytes{static_cast<std::uint8_t>(name[0])}, &batch).ok);
        batch.WhenSettled(dir.Path(name), [&](const WriteResult& r) { results.push_back(r); });
      }
      WriteFileBytes(dir.Path("late"), Bytes{9});  // another writer, between the look and the rename
      synced = batch.SyncWritten();
    }
    EXPECT_EQ(synced, 0);
    ASSERT_EQ(results.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(results[i].ok) << names[i] << ": " << results[i].reason;
      EXPECT_EQ(ReadFileBytes(dir.Path(names[i])), Bytes{static_cast<std::uint8_t>(names[i][0])}) << names[i];
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"late", "new1", "new2", "old1", "old2"}));

    const std::vector<std::string> calls = layer.Calls();
    const std::vector<std::string> temps = layer.Created();
    ASSERT_EQ(temps.size(), names.size());
    std::ptrdiff_t firstRename = static_cast<std::ptrdiff_t>(calls.size()), lastRename = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& t = temps[i];
      // The last: the one that found the name taken is noted too.
      const auto renamed = calls.rend() - std::find(calls.rbegin(), calls.rend(), "rename " + t) - 1;
      ASSERT_GE(renamed, 0) << names[i];
      firstRename = std::min(firstRename, renamed);
      lastRename = std::max(lastRename, renamed);
      const bool replaces = std::count(c.existing.begin(), c.existing.end(), names[i]) != 0;
      const bool ownSync = names[i] == "late" || (replaces && c.existing.size() == 1);
      const auto fsynced = IndexOf(calls, "fsync " + t);
      if (ownSync) {
        EXPECT_LT(fsynced, renamed) << names[i];
      } else {
        EXPECT_EQ(fsynced, static_cast<std::ptrdiff_t>(calls.size())) << names[i];
      }
    }
    EXPECT_EQ(std::count(calls.begin(), calls.begin() + firstRename, "syncfs"), c.syncfsBefore);
    EXPECT_EQ(std::count(calls.begin() + lastRename, calls.end(), "syncfs"), c.syncfsAfter);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync folder"), 0);
    EXPECT_EQ(layer.OpenCount(), 0u);
  }
}

// A batch that names new files at once makes them with no name: nothing shows while they are
// written, each takes its name on Commit with no sync, and one whose name another writer took
// meanwhile is not put over it unsynced: it gets a temporary name, is synced, then renamed.
TEST(DurableBatch, NewFilesNamedAtOnceShowNothingUntilCompleteAndNeverReplaceUnsynced) {
  TempDir dir;
  FaultLayer layer;
  layer.unnamedFiles = true;
  std::vector<WriteResult> results;
  {
    ScopedFileLayer scope(layer);
    DurableBatch batch(DurableBatch::Limits{10, std::uint64_t{1} << 30, 64}, nullptr, DurableBatch::Durability::Replaced);
    batch.NameNewFilesAtOnce();
    {
      ReplacingFile fresh(dir.Path("fresh"), &batch);
      ReplacingFile late(dir.Path("late"), &batch);
      fresh.Append(Bytes{1});
      late.Append(Bytes{2});
      fresh.Flush();
      late.Flush();
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
      WriteFileBytes(dir.Path("late"), Bytes{9});  // another writer, between the look and the name
      ASSERT_TRUE(fresh.Commit().ok);
      EXPECT_EQ(ReadFileBytes(dir.Path("fresh")), Bytes{1}) << "named on Commit";
      ASSERT_TRUE(late.Commit().ok);
    }
    for (const char* name : {"fresh", "late"}) {
      batch.WhenSettled(dir.Path(name), [&](const WriteResult& r) { results.push_back(r); });
    }
    EXPECT_EQ(batch.SyncWritten(), 0);
  }
  ASSERT_EQ(results.size(), 2u);
  for (const WriteResult& r : results) EXPECT_TRUE(r.ok) << r.path << ": " << r.reason;
  EXPECT_EQ(ReadFileBytes(dir.Path("late")), Bytes{2});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fresh", "late"}));
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(dir.Path("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  const std::vector<std::string> calls = layer.Calls();
  const std::vector<std::string> temps = layer.Created();  // only the late file's temporary name
  ASSERT_EQ(temps.size(), 1u);
  const std::string& t = temps[0];
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "create unnamed"), 2);
  EXPECT_LT(IndexOf(calls, "link fresh"), static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(IndexOf(calls, "link late"), IndexOf(calls, "link " + t));
  EXPECT_LT(IndexOf(calls, "link " + t), IndexOf(calls, "fsync " + t));
  EXPECT_LT(IndexOf(calls, "fsync " + t), IndexOf(calls, "rename " + t));
  EXPECT_LT(IndexOf(calls, "rename " + t), static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
              return c == "syncfs" || c.rfind("chmod ", 0) == 0 || c == "fsync unnamed";
            }), 0);
  EXPECT_EQ(layer.OpenCount(), 0u);
}

// Where the file system cannot be synced whole, each file is synced by itself, and only a file
// whose own sync fails is lost; when every sync fails, the group renames nothing.
TEST(DurableBatch, AFailedGroupSyncRenamesNothingAndLeavesNoTemporaryFile) {
  enum class Fault { FileSystemOnly, FileSystemAndOneFile, Every };
  for (const Fault fault : {Fault::FileSystemOnly, Fault::FileSystemAndOneFile, Fault::Every}) {
    SCOPED_TRACE(static_cast<int>(fault));
    TempDir dir;
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const std::string& n : names) WriteFileBytes(dir.Path(n), Bytes{9, 9});
    FaultLayer layer;
    layer.Fail({.op = FileOp::SyncFileSystem, .error = EIO});
    if (fault == Fault::Every) layer.Fail({.op = FileOp::SyncNamed, .error = EIO});
    if (fault == Fault::FileSystemAndOneFile) layer.Fail({.op = FileOp::SyncNamed, .error = EIO, .file = 2});
    std::vector<WriteResult> results;
    {
      ScopedFileLayer scope(layer);
      results = WriteInBatch(dir, names, 10);
    }
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const bool lost = fault == Fault::Every || (fault == Fault::FileSystemAndOneFile && i == 1);
      EXPECT_EQ(results[i].ok, !lost) << names[i];
      EXPECT_EQ(results[i].path, dir.Path(names[i]));
      if (lost) {
        EXPECT_EQ(results[i].reason, std::strerror(EIO));
      }
      const Bytes expected = lost ? Bytes{9, 9} : Bytes{static_cast<std::uint8_t>(names[i][0])};
      EXPECT_EQ(ReadFileBytes(dir.Path(names[i])), expected);
    }
    EXPECT_EQ(dir.Entries(), names) << "no temporary file is left";
    if (fault == Fault::Every) {
      EXPECT_EQ(layer.Calls({FileOp::Rename}), std::vector<std::string>{});
    }
  }
}

TEST(DurableBatch, AFailedRenameFailsThatFileOnly) {
  TempDir dir;
  const std::vector<std::string> names = {"a", "b", "c"};
  for (const std::string& n : names) WriteFileBytes(dir.Path(n), Bytes{9});
  FaultLayer layer;
  layer.Fail({.op = FileOp::Rename, .error = EACCES, .name = "b"});
  std::vector<WriteResult> results;
  {
    ScopedFileLayer scope(layer);
    results = WriteInBatch(dir, names, 10);
  }
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
  EXPECT_EQ(results[1].path, dir.Path("b"));
  EXPECT_EQ(results[1].reason, std::strerror(EACCES));
  EXPECT_TRUE(results[2].ok);
  EXPECT_EQ(ReadFileBytes(dir.Path("a")), Bytes{'a'});
  EXPECT_EQ(ReadFileBytes(dir.Path("b")), Bytes{9});
  EXPECT_EQ(ReadFileBytes(dir.Path("c")), Bytes{'c'});
  EXPECT_EQ(dir.Entries(), names);
}

// An answer that is ready waits for the questions asked before it.
TEST(DurableBatch, OutcomesComeInTheOrderTheyWereAskedFor) {
  TempDir dir;
  std::vector<std::string> told;
  const auto tell = [&](const WriteResult& r) { told.push_back(r.path); };
  {
    DurableBatch batch(DurableBatch::Limits{2, std::uint64_t{1} << 30, 64});
    ASSERT_TRUE(ReplaceFileContents(dir.Path("early1"), Bytes{1}, &batch).ok);
    ASSERT_TRUE(ReplaceFileContents(dir.Path("early2"), Bytes{1}, &batch).ok);  // fills the group: renamed
    ASSERT_TRUE(ReplaceFileContents(dir.Path("late"), Bytes{1}, &batch).ok);    // waits for the next
    batch.WhenSettled(dir.Path("late"), tell);
    batch.WhenSettled(dir.Path("early1"), tell);
    batch.WhenSettled(dir.Path("never-written"), tell);
    EXPECT_TRUE(told.empty());
    batch.Settle();
    EXPECT_EQ(told, (std::vector<std::string>{dir.Path("late"), dir.Path("early1"), dir.Path("never-written")}));
  }
  // A batch with nothing queued for a path answers at once.
  DurableBatch fresh;
  fresh.WhenSettled(dir.Path("late"), tell);
  EXPECT_EQ(told.size(), 4u);
}

// In a batch, the walk through the links alone tells what a target is: pipes and devices are
// still written in place, through links too, and a folder is still refused.
TEST(DurableBatch, PipesDevicesAndFoldersAreTreatedAsAlone) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/null", dir.dir() / "null-link");
  std::filesystem::create_directory(dir.dir() / "folder");
  std::filesystem::create_symlink("folder", dir.dir() / "folder-link");
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe", dir.dir() / "pipe-link");
  Bytes got;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.insert(got.end(), chunk, chunk + n);
    ::close(fd);
  });
  const Bytes sent(100000, 7);
  {
    DurableBatch batch;
    EXPECT_TRUE(ReplaceFileContents("/dev/null", Bytes{1}, &batch).ok);
    EXPECT_TRUE(ReplaceFileContents(dir.Path("null-link"), Bytes{1}, &batch).ok);
    const WriteResult piped = ReplaceFileContents(dir.Path("pipe-link"), sent, &batch);
    EXPECT_TRUE(piped.ok) << piped.reason;
    for (const char* folder : {"folder", "folder-link"}) {
      const WriteResult r = ReplaceFileContents(dir.Path(folder), Bytes{1}, &batch);
      EXPECT_FALSE(r.ok) << folder;
      EXPECT_EQ(r.reason, std::strerror(EISDIR)) << folder;
    }
  }
  reader.join();
  EXPECT_EQ(got, sent);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.dir() / "null-link"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "folder-link", "null-link", "pipe", "pipe-link"}));
}

// In a child process: files queued in a batch and one half written, then the signal. The child
// dies of it, and every temporary file is gone, the old file as it was.
TEST(DurableBatch, ASignalInTheMiddleOfABatchRemovesEveryTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFileBytes(dir.Path("old"), Bytes{9});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTempFileCleanup();
      DurableBatch batch;
      for (int i = 0; i < 20; ++i) {
        if (!ReplaceFileContents(dir.Path("new-" + std::to_string(i)), Bytes(1000, 1), &batch).ok) ::_exit(3);
      }
      ReplacingFile file(dir.Path("old"), &batch);
      file.Append(Bytes(300000, 1));
      // Twenty complete temporary files wait for their group, one is being written.
      if (dir.Entries().size() != 22) ::_exit(4);
      ::raise(sig);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old"}) << strsignal(sig);
    EXPECT_EQ(ReadFileBytes(dir.Path("old")), Bytes{9});
  }
}

}  // namespace
}  // namespace pellmire
