// pellmire-export --info: the facts printed for good, wrongly signed and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "converter/info.h"
#include "tools/spr_builder.h"

namespace pellmire::converter {
namespace {

// Prints the facts of small sprite files and compares the exit code, the output text and the error
// text with those a case expects. Each case carries its file as bytes; the test body writes them
// to a temporary file, runs PrintSpriteInfo on its path with two string streams, and removes the
// file at the end.
struct InfoCase {
  std::string name;
  Bytes file;
  int exitCode;
  std::string out;
  // The bare reason: the test adds the program name, the path and the newline. Empty means that
  // nothing may be printed as an error.
  std::string err;
};

// Test names and failure messages show the case by its name.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class ConverterInfoTest : public testing::TestWithParam<InfoCase> {};

TEST_P(ConverterInfoTest, PrintsFactsAndExitCode) {
  const InfoCase& c = GetParam();
  const auto path = std::filesystem::temp_directory_path() / ("pellmire-info-" + c.name + ".spr");
  // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and the
  // file closed before PrintSpriteInfo opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                              static_cast<std::streamsize>(c.file.size()));
  std::ostringstream out, err;
  EXPECT_EQ(PrintSpriteInfo(path.string(), out, err), c.exitCode);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err.empty() ? "" : "pellmire-export: " + path.string() + ": " + c.err + "\n");
  std::filesystem::remove(path);
}

tools::SprLayout WrongSignature() {
  tools::SprLayout l;
  l.Signature[0] = 'X';
  return l;
}

// Stride is the width rounded up to a multiple of 4: 3 gives 4, 8 stays 8. Six nonzero pixels pack
// to 6 bytes, eight zeros to one 2-byte run.
INSTANTIATE_TEST_SUITE_P(
    Files, ConverterInfoTest,
    testing::Values(
        InfoCase{"Good",
                 tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}}, {8, 1, Bytes(8, 0), {}}}, tools::RampFilePalette()), 0,
                 "frames: 2\npalette: yes\nframe 1: 3x2 packed 6 stride 4\nframe 2: 8x1 packed 2 stride 8\n", ""},
        InfoCase{"WrongSignature", tools::BuildSpr({{1, 1, {1}, {}}}, tools::RampFilePalette(), WrongSignature()), 1,
                 "frames: 0\npalette: no\n", "not a sprite file: it does not start with the SPR signature"},
        InfoCase{"Damaged", Bytes(10, 0), 1, "",
                 "The file is 10 bytes long, shorter than the 1024-byte palette it must end with."}),
    [](const testing::TestParamInfo<InfoCase>& row) { return row.param.name; });

}  // namespace
}  // namespace pellmire::converter
