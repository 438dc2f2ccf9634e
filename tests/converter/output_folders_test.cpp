// The folders of a many-input run: the output folder may be a link when the run starts, but a
// folder below it swapped for a link to somewhere else while the run goes on never receives a
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <sstream>

#include "converter/command_line.h"
#include "converter/run_command.h"
#include "safefile/file_layer.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

converter::ConverterCommand Command(const std::vector<std::string>& args) {
  converter::UsageError error;
  const auto cmd = converter::ParseCommand(args, error);
  EXPECT_TRUE(cmd) << error.problem;
  return cmd.value_or(converter::ConverterCommand{});
}

// The real files, and a step of the run's between two others: once the first temporary file has
// been created, the folder it lies in is swapped for a link to `elsewhere`.
class SwapAfterFirstFile final : public FileLayer {
 public:
  SwapAfterFirstFile(fs::path folder, fs::path elsewhere) : folder_(std::move(folder)), elsewhere_(std::move(elsewhere)) {}
  int CreateNew(int folderFd, const std::string& name, int& fd) override {
    const int e = FileLayer::CreateNew(folderFd, name, fd);
    std::call_once(swapped_, [this] {
      fs::rename(folder_, fs::path(folder_.string() + ".moved"));
      fs::create_directory_symlink(elsewhere_, folder_);
    });
    return e;
  }

 private:
  fs::path folder_, elsewhere_;
  std::once_flag swapped_;
};

TEST(OutputFolders, AFolderSwappedForALinkDuringTheRunNeverReceivesAFile) {
  TempDir dir;
  const Bytes sprite = tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}}}, tools::RampFilePalette());
  // More inputs than a group of files, so that the folder is opened again after the swap.
  fs::create_directories(dir.Path("in/sub"));
  for (int i = 0; i < 300; ++i) WriteFileBytes(dir.Path("in/sub/s" + std::to_string(1000 + i) + ".spr"), sprite);
  fs::create_directories(dir.Path("elsewhere"));
  // The output folder itself is a link, as it may be.
  fs::create_directories(dir.Path("real-out"));
  fs::create_directory_symlink(dir.Path("real-out"), dir.Path("out"));
  SwapAfterFirstFile layer(dir.Path("real-out/sub"), dir.Path("elsewhere"));
  std::ostringstream out, err;
  int code = 0;
  {
    const ScopedFileLayer scope(layer);
    code = converter::RunCommand(Command({"-j", "1", "--form", "gif89a", "--out-dir", dir.Path("out"), dir.Path("in")}),
                                 out, err);
  }
  EXPECT_EQ(code, 1) << err.str().substr(0, 2000);
  EXPECT_TRUE(fs::is_empty(dir.Path("elsewhere"))) << err.str();
  // The files written before the folder was opened again are in the folder they were written to.
  EXPECT_FALSE(fs::is_empty(dir.Path("real-out/sub.moved")));
  EXPECT_NE(err.str().find(": Too many levels of symbolic links\n"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace pellmire
