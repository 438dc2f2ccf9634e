// Writes that fail on a real file system: a missing or read-only folder, a target that is a
// folder, a full disk. Every writer must report the write error with the system's reason, leave a
// file that was at the target byte for byte as it was, close what it opened and leave no
// temporary file. (Faults injected at each step of the file layer are in replacing_file_test.)
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "safefile/file_layer.h"
#include "safefile/write_result.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// --- The writers under test -------------------------------------------------------------------

using testing_support::Sprite;

// Two frames of 300 x 300 pixels as the reader leaves them: files of about 90 KB, more than the
// full disk below can take.
const Sprite& TestSprite() {
  static const Sprite sprite = [] {
    Sprite s;
    s.header.Count = 2;
    for (int i = 0; i < 256; ++i) s.header.Palette.insert(s.header.Palette.end(), {std::uint8_t(i), 0, std::uint8_t(255 - i), 0});
    for (std::int32_t k = 1; k <= 2; ++k) {
      SprFrame f{300, 300, 0, k, Bytes(300 * 300)};
      for (std::size_t i = 0; i < f.Pixels.size(); ++i) f.Pixels[i] = static_cast<std::uint8_t>((i * 31 + i / 300 * 7 + static_cast<std::size_t>(k)) % 256);
      s.frames.push_back(std::move(f));
    }
    s.frames.emplace_back();
    return s;
  }();
  return sprite;
}

GifEncoderState& Gif() {
  static GifEncoderState gif;
  return gif;
}

struct Writer {
  const char* name;
  std::function<WriteResult(const std::string& path)> write;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"Bmp", [](const std::string& p) { return testing_support::WriteBmp(TestSprite().header, TestSprite().frames[0], p); }},
      {"Gif89a", [](const std::string& p) { return testing_support::WriteGif(Gif(), TestSprite().header, TestSprite().frames[0], p, true); }},
      {"Gif87a", [](const std::string& p) { return testing_support::WriteGif(Gif(), TestSprite().header, TestSprite().frames[0], p, false); }},
      {"AnimatedGif",
       [](const std::string& p) {
         return testing_support::WriteAnimation(Gif(), TestSprite().header, TestSprite().frames, p, TestSprite().header.Count, true, {});
       }},
  };
  return writers;
}

// --- Folders for the faults ---------------------------------------------------------------------

// A small tmpfs mounted for one test; only root may mount, so Mount() says whether it worked.
class TmpfsMount {
 public:
  bool Mount(const fs::path& at, const std::string& options) {
    if (::geteuid() != 0) return false;
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    at_ = at;
    return true;
  }
  bool MakeReadOnly() {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  void Unmount() {
    if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    at_.clear();
  }
  ~TmpfsMount() { Unmount(); }

 private:
  fs::path at_;
};

Bytes OldContent() {
  Bytes old(5000);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return old;
}

// Every entry under `dir`, hidden ones included, with each file's size: a leftover temporary file
// or a changed file shows up as a difference.
std::map<std::string, std::uintmax_t> Listing(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    out[it->path().string()] = it->is_regular_file() ? it->file_size() : 0;
  }
  return out;
}

// Fills the file system holding `dir` until a write fails for want of space.
void FillUp(const fs::path& dir) {
  std::ofstream filler(dir / "filler", std::ios::binary);
  const std::vector<char> block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

// What a fault case sets up: where to write, what was there, and the reason the write must give.
struct FaultSetup {
  fs::path target;
  bool hasOldFile = false;
  int expectedError = 0;
  fs::path watched;  // folder whose listing must not change
};

struct Fault {
  const char* name;
  // Prepares `dir` (and may mount on it); nullopt skips with the message in `why`.
  std::function<std::optional<FaultSetup>(const fs::path& dir, TmpfsMount& mount, std::string& why)> prepare;
};

std::optional<FaultSetup> WithOldFile(const fs::path& folder, int error) {
  fs::create_directories(folder);
  WriteFileBytes((folder / "out.img").string(), OldContent());
  return FaultSetup{folder / "out.img", true, error, folder};
}

const std::vector<Fault>& Faults() {
  static const std::vector<Fault> faults = {
      {"MissingFolder",
       [](const fs::path& dir, TmpfsMount&, std::string&) -> std::optional<FaultSetup> {
         return FaultSetup{dir / "no-such-folder" / "out.img", false, ENOENT, dir};
       }},
      {"ReadOnlyFolder",
       [](const fs::path& dir, TmpfsMount& mount, std::string& why) -> std::optional<FaultSetup> {
         if (::geteuid() != 0) {  // permissions bind everyone but root
           auto setup = WithOldFile(dir / "locked", EACCES);
           fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
           return setup;
         }
         if (!mount.Mount(dir / "locked", "size=1m")) {
           why = "cannot mount a tmpfs here";
           return std::nullopt;
         }
         auto setup = WithOldFile(dir / "locked", EROFS);
         if (!mount.MakeReadOnly()) {
           why = "cannot remount the tmpfs read-only";
           return std::nullopt;
         }
         return setup;
       }},
      {"TargetIsAFolder",
       [](const fs::path& dir, TmpfsMount&, std::string&) -> std::optional<FaultSetup> {
         fs::create_directories(dir / "out.img");
         WriteFileBytes((dir / "out.img" / "inside.txt").string(), OldContent());
         return FaultSetup{dir / "out.img", false, EISDIR, dir};
       }},
      {"DiskFull",
       [](const fs::path& dir, TmpfsMount& mount, std::string& why) -> std::optional<FaultSetup> {
         if (!mount.Mount(dir / "small", "size=256k")) {
           why = "a full disk needs a tmpfs, which only root can mount; replacing_file_test injects it";
           return std::nullopt;
         }
         auto setup = WithOldFile(dir / "small", ENOSPC);
         FillUp(dir / "small");
         return setup;
       }},
  };
  return faults;
}

// --- The table ------------------------------------------------------------------------------------

// A fresh folder per test; a tmpfs mounted in it is unmounted before the folder goes.
class FaultFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '-' : c;
    dir_ = fs::temp_directory_path() / ("pellmire-write-fault-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    mount_.Unmount();
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  TmpfsMount mount_;
};

class WriteFaultTest : public FaultFolderTest,
                       public testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};

TEST_P(WriteFaultTest, ReportsTheReasonAndKeepsTheTargetAsItWas) {
  const Writer& writer = Writers()[std::get<0>(GetParam())];
  const Fault& fault = Faults()[std::get<1>(GetParam())];

  testing_support::FaultLayer files;  // no faults: it only counts what stays open
  std::string why;
  const std::optional<FaultSetup> setup = fault.prepare(dir_, mount_, why);
  if (!setup) GTEST_SKIP() << why;
  const auto before = Listing(setup->watched);

  WriteResult result;
  {
    ScopedFileLayer scope(files);
    result = writer.write(setup->target.string());
  }

  const std::string reason = std::strerror(setup->expectedError);
  EXPECT_FALSE(result.ok) << "a failed write was reported as success";
  EXPECT_EQ(result.path, setup->target.string());
  EXPECT_EQ(result.reason, reason);

  if (setup->hasOldFile) {
    EXPECT_EQ(ReadFileBytes(setup->target.string()), OldContent()) << "the old file was changed";
  }
  EXPECT_EQ(Listing(setup->watched), before) << "a file was left behind or changed";
  EXPECT_EQ(files.OpenCount(), 0u) << "a file or folder was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFaultTest, testing::Combine(testing::Range<std::size_t>(0, Writers().size()), testing::Range<std::size_t>(0, Faults().size())),
    [](const testing::TestParamInfo<WriteFaultTest::ParamType>& row) {
      return std::string(Writers()[std::get<0>(row.param)].name) + "_" + Faults()[std::get<1>(row.param)].name;
    });

// Once the user frees space, the same export lands whole over the old file.
TEST_F(FaultFolderTest, AfterTheDiskIsFreedTheNextWriteLands) {
  if (!mount_.Mount(dir_ / "small", "size=256k")) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
  const fs::path target = dir_ / "small" / "out.img";
  for (const Writer& writer : Writers()) {
    WriteFileBytes(target.string(), OldContent());
    FillUp(dir_ / "small");
    EXPECT_FALSE(writer.write(target.string()).ok) << writer.name;
    fs::remove(dir_ / "small" / "filler");
    const WriteResult result = writer.write(target.string());
    EXPECT_TRUE(result.ok) << writer.name << ": " << result.reason;
    EXPECT_GT(ReadFileBytes(target.string()).size(), OldContent().size()) << writer.name;
    EXPECT_EQ(Listing(dir_ / "small").size(), 1u) << writer.name << ": a temporary file was left";
  }
}

}  // namespace
}  // namespace pellmire
