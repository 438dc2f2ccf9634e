// Files are replaced whole: a longer old file loses all its bytes, and any failure (a folder that
// is missing or not writable, a target that is a folder, any step of the writing that fails) is
// reported with the path and the reason, leaving the target untouched and no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "safefile/file_layer.h"
#include "safefile/replacing_file.h"
#include "sprite/frame_unpack.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::FaultLayer;
using testing_support::FileFault;
using testing_support::FileOp;
using testing_support::FrameAsRead;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The old contents that tests compare against to see whether a target survived. At 5000 bytes they
// are longer than the one to three bytes written over them, so a tail left behind by a write in
// place would show.
const Bytes kOld(5000, 0xEE);

TEST(ReplacingFile, LongerOldFileIsReplacedWhole) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  WriteFileBytes(path, kOld);
  ::chmod(path.c_str(), 0640);
  // Three bytes over 5000: a write that did not cut the old file would leave 4997 old bytes behind
  // them.
  const WriteResult r = ReplaceFileContents(path, Bytes{1, 2, 3});
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replacement keeps the old file's permissions";
}

TEST(ReplacingFile, TheLongestFileNameStillWorks) {
  TempDir dir;
  // A temporary name made by adding anything to this one would pass the limit and fail with
  // ENAMETOOLONG, so it cannot be built from the target's name.
  const std::string name(255, 'n');  // the longest name a folder entry can have
  ASSERT_TRUE(ReplaceFileContents(dir.Path(name), Bytes{4, 2}).ok);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

TEST(ReplacingFile, LargeContentsArriveIntact) {
  TempDir dir;
  Bytes big(300000);
  // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
  // 36. Blocks that are lost, doubled or swapped at a power-of-two size therefore change the
  // result.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  ReplacingFile file(dir.Path("big.bin"));
  // The pieces are 1000, 100000 and 199000 bytes. The small one comes first so that the large one
  // arrives behind bytes already appended, which must reach the file before it.
  file.Append(std::span(big).first(1000));
  file.Append(std::span(big).subspan(1000, 100000));  // larger than the buffer
  file.Append(std::span(big).subspan(101000));
  ASSERT_TRUE(file.Commit().ok);
  EXPECT_EQ(ReadFileBytes(dir.Path("big.bin")), big);
}

TEST(ReplacingFile, ALinkIsWrittenThroughAndStaysALink) {
  TempDir dir;
  WriteFileBytes(dir.Path("real.gif"), kOld);
  // The link's text is relative, so it has to be resolved from the link's own folder and not from
  // the working directory of the test.
  std::filesystem::create_symlink("real.gif", dir.dir() / "link.gif");
  ASSERT_TRUE(ReplaceFileContents(dir.Path("link.gif"), Bytes{7}).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.dir() / "link.gif"));
  EXPECT_EQ(ReadFileBytes(dir.Path("real.gif")), Bytes{7});
}

TEST(ReplacingFile, UnusableTargetsAreReportedAndNothingChanges) {
  TempDir dir;
  std::filesystem::create_directory(dir.dir() / "folder");
  WriteFileBytes(dir.Path("plain"), kOld);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  // Each path fails for a different cause, and the expected text is the system's own for that
  // error. An empty path gives ENOENT, as it does for open.
  const std::vector<Case> cases = {
      {"missing folder", dir.Path("missing/out.gif"), std::strerror(ENOENT)},
      {"folder part is a file", dir.Path("plain/out.gif"), std::strerror(ENOTDIR)},
      {"target is a folder", dir.Path("folder"), std::strerror(EISDIR)},
      {"empty path", "", std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    const WriteResult r = ReplaceFileContents(c.path, Bytes{1});
    EXPECT_FALSE(r.ok) << c.name;
    // The path comes back exactly as the caller gave it, even when it is empty.
    EXPECT_EQ(r.path, c.path) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "plain"}));
  // Entries lists only the top level, so a temporary file left inside the folder has to be looked
  // for separately.
  EXPECT_TRUE(std::filesystem::is_empty(dir.dir() / "folder"));
  EXPECT_EQ(ReadFileBytes(dir.Path("plain")), kOld);
}

TEST(ReplacingFile, UnwritableFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root; the fault layer covers this case";
  TempDir dir;
  const auto locked = dir.dir() / "locked";
  std::filesystem::create_directory(locked);
  WriteFileBytes((locked / "old.gif").string(), kOld);
  ::chmod(locked.c_str(), 0555);
  // Making and renaming a temporary file needs write permission on the folder, whatever old.gif
  // itself allows. The mode is put back before the checks, so that the folder can be emptied
  // afterwards even if one fails.
  const WriteResult r = ReplaceFileContents((locked / "old.gif").string(), Bytes{1});
  ::chmod(locked.c_str(), 0755);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, std::strerror(EACCES));
  EXPECT_EQ(ReadFileBytes((locked / "old.gif").string()), kOld);
}

// Memory that runs out in the middle of a write unwinds through the file: the temporary file is
// closed and removed on the way, and the old target stays.
TEST(ReplacingFile, RunningOutOfMemoryWhileWritingLeavesTheTarget) {
  TempDir dir;
  const std::string target = dir.Path("old.out");
  WriteFileBytes(target, kOld);
  FaultLayer layer;
  layer.Fail({.op = FileOp::Write, .writtenFirst = 500, .outOfMemory = true});
  {
    // The layer is in force only inside these braces but outlives them, so its records can still
    // be read below.
    ScopedFileLayer scope(layer);
    EXPECT_THROW(ReplaceFileContents(target, Bytes(1000, 1)), std::bad_alloc);
  }
  EXPECT_EQ(ReadFileBytes(target), kOld);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.out"});
  EXPECT_EQ(layer.OpenCount(), 0u);
}

// One failing step. The name becomes the last part of the test's name, and the fault's error also
// gives the reason the report must carry.
struct FaultCase {
  const char* name;
  FileFault fault;
};

class WriterFaults : public ::testing::TestWithParam<FaultCase> {};

// Each writer, each failing step: the old target survives, no temporary file stays, the file
// was closed, and the report names the path and the system's reason.
TEST_P(WriterFaults, LeaveTheTargetAndNoTemporaryFile) {
  const FaultCase& c = GetParam();
  const SprHeader header{1, ConvertPalette(tools::RampFilePalette())};
  const SprFrame frame = FrameAsRead(3, 2, {1, 2, 3, 4, 5, 6});
  // The three GIF writers share this state, so the later ones start from one that a failed write
  // has already used.
  GifEncoderState gif;
  // One signature for all the writers lets the loop below put each through the same checks. The
  // lambdas hold references to the locals above, so they must not outlive this test.
  const std::vector<std::pair<const char*, std::function<WriteResult(const std::string&)>>> writers = {
      {"bmp", [&](const std::string& p) { return testing_support::WriteBmp(header, frame, p); }},
      {"gif89a", [&](const std::string& p) { return testing_support::WriteGif(gif, header, frame, p, true); }},
      {"gif87a", [&](const std::string& p) { return testing_support::WriteGif(gif, header, frame, p, false); }},
      {"animated", [&](const std::string& p) { return testing_support::WriteAnimation(gif, header, {frame, frame}, p, 2, true, {}); }},
  };
  for (const auto& [name, write] : writers) {
    TempDir dir;
    const std::string target = dir.Path("old.out");
    WriteFileBytes(target, kOld);
    // A new folder and layer for each writer, so that the fault strikes afresh and the records
    // hold one write only.
    FaultLayer layer;
    layer.Fail(c.fault);
    WriteResult r;
    {
      ScopedFileLayer scope(layer);
      r = write(target);
    }
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.path, target) << name;
    // The reason must be that of the step that failed, not of anything the clean-up did after it.
    EXPECT_EQ(r.reason, std::strerror(c.fault.error)) << name;
    EXPECT_EQ(ReadFileBytes(target), kOld) << name;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.out"}) << name;
    EXPECT_EQ(layer.OpenCount(), 0u) << name;
    const std::vector<std::string> created = layer.Created();
    // When the creation itself fails there is no file to record. In the other cases exactly one is
    // made, so a failed write is not tried again with a second file.
    ASSERT_EQ(created.size(), c.fault.op == FileOp::CreateNew ? 0u : 1u) << name;
    for (const std::string& temporary : created) {
      const std::vector<std::string> closes = layer.Calls({FileOp::Close});
      // Closing twice could hit a descriptor number that has since been reused. Linux releases the
      // descriptor even when close reports an error, so CloseInputOutput expects a single close
      // too.
      EXPECT_EQ(std::count(closes.begin(), closes.end(), "close " + temporary), 1) << name;
    }
  }
}

// Seven faults with four writers each make 28 failed writes. CloseInputOutput names file 1, the
// first one created, because the folder is opened and closed as well. The case names must be
// unique and hold only letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, WriterFaults,
    ::testing::Values(FaultCase{"CreatePermissionDenied", {.op = FileOp::CreateNew, .error = EACCES}},
                      FaultCase{"WriteDiskFull", {.op = FileOp::Write, .error = ENOSPC}},
                      FaultCase{"WriteDiskFullHalfway", {.op = FileOp::Write, .error = ENOSPC, .writtenFirst = 500}},
                      FaultCase{"CloseInputOutput", {.op = FileOp::Close, .error = EIO, .file = 1}},
                      FaultCase{"RenameReadOnlyFs", {.op = FileOp::Rename, .error = EROFS}},
                      FaultCase{"SyncInputOutput", {.op = FileOp::Sync, .error = EIO}},
                      FaultCase{"ChmodNotPermitted", {.op = FileOp::Chmod, .error = EPERM}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pellmire
