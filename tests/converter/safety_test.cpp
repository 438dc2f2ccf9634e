// The real converter against hostile input and limits: a sprite whose frames would take more
// memory than the budget, a write past the file size limit (ulimit -f), and an interrupting
// signal. Each runs pellmire-export as a child process through the shell.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <vector>
#include <string>

#include "tools/spr_builder.h"

namespace pellmire {
namespace {

namespace fs = std::filesystem;

struct ShellRun {
  int status = -1;  // the shell's exit status
  std::string output;
};

// Runs `command` with sh, standard error joined to standard output.
ShellRun Shell(const std::string& command) {
  ShellRun run;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) run.output.append(chunk, n);
  const int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

class ConverterSafety : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pellmire-conv-safety-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string Exe() const { return PELLMIRE_EXPORT_EXE; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// Three empty frames of 32767 x 32767: 1,050 bytes that would become 3 GB of BMP files.
Bytes HugeEmptyFrames() {
  return tools::BuildSpr({{32767, 32767, {}, Bytes{}}, {32767, 32767, {}, Bytes{}}, {32767, 32767, {}, Bytes{}}},
                         tools::RampFilePalette());
}

TEST_F(ConverterSafety, AFileOverTheBudgetIsRefusedAndNothingIsWritten) {
  const std::string in = Write("huge.spr", HugeEmptyFrames());
  const ShellRun run = Shell(Exe() + " --form all-bmp " + in + " " + (dir_ / "out.bmp").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "pellmire-export: " + in + ": The frames would take 3 GB of memory; the limit is 1 GB.\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"huge.spr"});
}

TEST_F(ConverterSafety, MaxDecodedSetsTheBudget) {
  const std::string in = Write("small.spr", tools::BuildSpr({{8, 8, Bytes(64, 3), {}}}, tools::RampFilePalette()));
  const std::string out = (dir_ / "out.bmp").string();
  ShellRun run = Shell(Exe() + " --form bmp --max-decoded 63 " + in + " " + out);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("The frames would take 64 bytes of memory; the limit is 63 bytes."), std::string::npos) << run.output;
  run = Shell(Exe() + " --form bmp --max-decoded 64 " + in + " " + out);
  EXPECT_EQ(run.status, 0) << run.output;
  run = Shell(Exe() + " --form bmp --max-decoded 4G " + Write("huge.spr", HugeEmptyFrames()) + " /dev/null");
  EXPECT_EQ(run.status, 0) << run.output;  // 3 GB of grid within a 4 GB budget, written to /dev/null
  run = Shell(Exe() + " --form bmp --max-decoded lots " + in + " " + out);
  EXPECT_EQ(run.status, 2);
}

// --scale and a sheet's cells make more than the frames: the budget counts what they make, with
// the budget's reason and nothing written. One frame of 1024 x 1024 in 8 KB of runs is 1 MB;
// --scale 16 would make 256 MB of it.
TEST_F(ConverterSafety, WhatAnOptionMakesIsWithinTheBudget) {
  Bytes runs;
  for (int i = 0; i < 1024 * 1024 / 255; ++i) runs.insert(runs.end(), {0, 255});
  const std::string large = Write("large.spr", tools::BuildSpr({{1024, 1024, {}, runs}}, tools::RampFilePalette()));
  const std::string small = Write("small.spr", tools::BuildSpr({{16, 16, Bytes(256, 3), {}}, {16, 16, Bytes(256, 4), {}}},
                                                               tools::RampFilePalette()));
  // A sheet's cells are as large as the largest frame: one frame 1000 wide and another 1000 tall
  // among 300 of one pixel make a sheet of 306 cells of 1000 x 1000, from 5 KB.
  std::vector<tools::ArtFrame> strips(300, tools::ArtFrame{1, 1, {7}, {}});
  strips.push_back({1000, 1, Bytes(1000, 7), {}});
  strips.push_back({1, 1000, Bytes(1000, 7), {}});
  const std::string sheet = Write("strips.spr", tools::BuildSpr(strips, tools::RampFilePalette()));
  const std::string tiny = Write("tiny.spr", tools::BuildSpr({{2, 2, Bytes(4, 3), {}}}, tools::RampFilePalette()));
  const std::string refused = "The frames would take ";
  struct Case {
    std::string args;
    std::string input;
    std::string reason;  // "" when it is written
  };
  const std::vector<Case> cases = {
      {"--max-decoded 1M --form png --scale 16", large, "256 MB of memory; the limit is 1 MB."},
      {"--max-decoded 1M --form png --scale 1", large, ""},
      {"--max-decoded 4K --form all-png --scale 4", small, "8 KB of memory; the limit is 4 KB."},
      {"--max-decoded 8K --form all-png --scale 4", small, ""},
      {"--max-decoded 4K --form png --scale 4 --frame 2", small, ""},
      {"--max-decoded 64M --form sheet-png", sheet, "291.8 MB of memory; the limit is 64 MB."},
      {"--max-decoded 1K --form sheet-png --scale 2", small, "2 KB of memory; the limit is 1 KB."},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    ShellRun run = Shell(Exe() + " -q " + c.args + " " + c.input + " " + (dir_ / "out" / "x.png").string());
    if (c.reason.empty()) {
      EXPECT_EQ(run.status, 0) << c.args << "\n" << run.output;
      EXPECT_FALSE(fs::is_empty(dir_ / "out")) << c.args;
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.output, "pellmire-export: " + c.input + ": " + refused + c.reason + "\n") << c.args;
    EXPECT_TRUE(fs::is_empty(dir_ / "out")) << c.args;
    // The same in a many-input run: that input fails, the others are written.
    run = Shell(Exe() + " " + c.args + " --out-dir " + (dir_ / "out").string() + " " + c.input + " " + tiny);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.output, "pellmire-export: " + c.input + ": " + refused + c.reason + "\n1 file converted, 1 failed\n")
        << c.args;
  }
}

TEST_F(ConverterSafety, AWritePastTheFileSizeLimitIsAWriteError) {
  // 400 x 400 pixels: a BMP of 161,078 bytes, over a limit of 100 blocks of 512 bytes.
  const std::string in = Write("big.spr", tools::BuildSpr({{400, 400, Bytes(160000, 5), {}}}, tools::RampFilePalette()));
  const std::string out = (dir_ / "out.bmp").string();
  const ShellRun run = Shell("ulimit -f 100; " + Exe() + " --form bmp " + in + " " + out);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output, "pellmire-export: " + out + ": File too large\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.spr"});
}

// Under a small address-space limit, a budget set far too high still ends in a message: out of
// memory while reading the whole sprite (--info holds every frame) is an open error. An export
// decodes one frame at a time, so it fits the same limit.
TEST_F(ConverterSafety, RunningOutOfMemoryIsReportedNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  // 16383 pairs (0, 255) in a frame of width 1: 16.7 MB of rows from a 32 KB record, 40 times.
  Bytes runs;
  for (int i = 0; i < 16383; ++i) runs.insert(runs.end(), {0, 255});
  const std::vector<tools::ArtFrame> many(40, tools::ArtFrame{1, 1, {}, runs});
  const std::string tall = Write("tall.spr", tools::BuildSpr(many, tools::RampFilePalette()));
  ShellRun run = Shell("ulimit -v 300000; " + Exe() + " --max-decoded 10G --info " + tall);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "pellmire-export: " + tall + ": There is not enough memory to read the file.\n");
  run = Shell("ulimit -v 300000; " + Exe() + " --max-decoded 10G --form all-bmp " + tall + " " + (dir_ / "a.bmp").string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Entries().size(), 41u);
  // A file list without end fills the memory as it is read: a message and exit code 1.
  for (const std::string& mode : {"--form gif89a --out-dir " + (dir_ / "o").string(), std::string("--info --json")}) {
    run = Shell("ulimit -v 300000; " + Exe() + " " + mode + " --files-from /dev/zero");
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_EQ(run.output, "pellmire-export: /dev/zero: Not enough memory\n") << mode;
  }
}

// The heap's growth step is a small part of an address-space limit: 30 MB is enough for a
// one-frame file and a folder of small sprites.
TEST_F(ConverterSafety, ASmallAddressSpaceLimitStillConverts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const Bytes sprite = tools::BuildSpr({{40, 30, Bytes(1200, 6), {}}}, tools::RampFilePalette());
  const std::string in = Write("one.spr", sprite);
  fs::create_directories(dir_ / "many");
  for (int i = 0; i < 20; ++i) Write("many/s" + std::to_string(i) + ".spr", sprite);
  ShellRun run = Shell("ulimit -v 30000; " + Exe() + " --form gif89a " + in + " " + (dir_ / "one.gif").string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir_ / "one.gif"));
  run = Shell("ulimit -v 30000; " + Exe() + " --form anim-transparent --out-dir " + (dir_ / "out").string() + " " +
              (dir_ / "many").string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "20 files converted, 0 failed\n");
}

// Under a low descriptor limit the threads and the open output folders are fewer: a run of many
// inputs in many folders, and one of many numbered files, convert everything.
TEST_F(ConverterSafety, ALowDescriptorLimitStillConvertsEverything) {
  const Bytes sprite = tools::BuildSpr({{6, 5, Bytes(30, 2), {}}, {5, 6, Bytes(30, 3), {}}}, tools::RampFilePalette());
  for (int i = 0; i < 200; ++i) {
    const fs::path folder = fs::path("in") / std::string("f").append(std::to_string(i % 100));
    fs::create_directories(dir_ / folder);
    Write((folder / std::string("s").append(std::to_string(i)).append(".spr")).string(), sprite);
  }
  const std::vector<tools::ArtFrame> frames(300, tools::ArtFrame{20, 10, Bytes(200, 9), {}});
  const std::string many = Write("many.spr", tools::BuildSpr(frames, tools::RampFilePalette()));
  for (const std::string jobs : {"1", "64"}) {
    fs::remove_all(dir_ / "out");
    ShellRun run = Shell("ulimit -n 64; " + Exe() + " -j " + jobs + " --form anim-transparent --out-dir " +
                         (dir_ / "out").string() + " " + (dir_ / "in").string());
    EXPECT_EQ(run.status, 0) << "-j " << jobs;
    EXPECT_EQ(run.output, "200 files converted, 0 failed\n") << "-j " << jobs;
    run = Shell("ulimit -n 64; " + Exe() + " -q -j " + jobs + " --form all-gif89a " + many + " " + (dir_ / "out" / "m.gif").string());
    EXPECT_EQ(run.status, 0) << "-j " << jobs << ": " << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "m-300.gif")) << "-j " << jobs;
  }
}

// Every .pellmire-* file under `root`.
std::vector<std::string> TemporariesUnder(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(".pellmire-", 0) == 0) found.push_back(it->path().string());
  }
  return found;
}

// The lines of a run's messages that are neither one failure ("pellmire-export: PATH: reason")
// nor the line a run ends with when memory runs out for good.
std::vector<std::string> StrangeLines(const std::string& output) {
  std::vector<std::string> strange;
  std::size_t start = 0;
  const std::string tool = "pellmire-export: ";
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = output.substr(start, end - start);
    const bool failure = line.rfind(tool, 0) == 0 && line.find(": ", tool.size() + 1) != std::string::npos &&
                         line.find(tool, 1) == std::string::npos;
    if (!failure && line != "pellmire-export: Not enough memory to go on") strange.push_back(line);
  }
  if (start < output.size()) strange.push_back(output.substr(start));
  return strange;
}

// Many threads under a real address-space limit run out of memory at any point of a conversion:
// the input it hits fails (or, when even that cannot be reported, the run ends with one line),
// never an abort, and no temporary file stays behind.
TEST_F(ConverterSafety, OutOfMemoryFailsTheInputOrEndsTheRunButNeverAborts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  for (int i = 0; i < 300; ++i) {
    std::vector<tools::ArtFrame> frames;
    for (int k = 0; k < 4; ++k) {
      Bytes pixels(static_cast<std::size_t>(24 + k) * 20);
      for (std::size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<std::uint8_t>((p * 7 + static_cast<std::size_t>(i + k)) % 8);
      frames.push_back({static_cast<std::int16_t>(24 + k), 20, pixels, {}});
    }
    fs::create_directories(dir_ / "in" / ("sub" + std::to_string(i % 10)));
    Write("in/sub" + std::to_string(i % 10) + "/s" + std::to_string(i) + ".spr", tools::BuildSpr(frames, tools::RampFilePalette()));
  }
  const std::string in = (dir_ / "in").string();
  for (const int jobs : {1, 16, 64}) {
    for (const int limit : {130000, 200000, 250000}) {
      for (int round = 0; round < 2; ++round) {
        const fs::path out = dir_ / "out";
        fs::remove_all(out);
        const std::string what = "-j " + std::to_string(jobs) + " under ulimit -v " + std::to_string(limit);
        const ShellRun run = Shell("ulimit -v " + std::to_string(limit) + "; " + Exe() + " -q -j " +
                                   std::to_string(jobs) + " --form anim-transparent --out-dir " + out.string() + " " + in);
        EXPECT_TRUE(run.status == 0 || run.status == 1) << what << ": status " << run.status << "\n" << run.output;
        EXPECT_EQ(StrangeLines(run.output), std::vector<std::string>{}) << what;
        EXPECT_EQ(TemporariesUnder(out), std::vector<std::string>{}) << what;
      }
    }
  }
}

TEST_F(ConverterSafety, DashWritesTheOneFileToStandardOutput) {
  const std::string in = Write("s.spr", tools::BuildSpr({{5, 3, Bytes(15, 4), {}}, {2, 2, {1, 2, 3, 4}, {}}}, tools::RampFilePalette()));
  for (const std::string form : {"bmp", "gif89a", "gif87a", "anim-transparent", "anim-opaque"}) {
    const std::string file = (dir_ / ("file-" + form)).string();
    const std::string piped = (dir_ / ("piped-" + form)).string();
    ASSERT_EQ(Shell(Exe() + " --form " + form + " " + in + " " + file).status, 0);
    // Through a pipe, so that the output is not a file the converter could replace.
    const ShellRun run = Shell(Exe() + " --form " + form + " " + in + " - | cat > " + piped);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadAll(piped), ReadAll(file)) << form;
  }
  const ShellRun run = Shell(Exe() + " --form all-bmp " + in + " -");
  EXPECT_EQ(run.status, 2);
}

// What the converter prints to standard output (the file list, --info, --help) is lost on a full
// disk: that is a write error, never a quiet exit 0. A file it wrote stays written.
TEST_F(ConverterSafety, AFullStandardOutputIsAWriteError) {
  const std::string in = Write("s.spr", tools::BuildSpr({{5, 3, Bytes(15, 4), {}}}, tools::RampFilePalette()));
  const std::string file = (dir_ / "file.gif").string();
  const std::string lost = "pellmire-export: standard output: No space left on device\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--info " + in, lost},
      {"--info --json " + in, lost},
      {"--form gif89a " + in + " " + file, lost},
      {"--form all-gif89a " + in + " " + file, lost},
      {"--help", lost},
      {"--version", lost},
      // The one file itself to standard output: the writer reports it, naming the target.
      {"--form gif89a " + in + " -",
       "pellmire-export: /dev/stdout: No space left on device\n"},
  };
  for (const auto& [args, message] : cases) {
    const ShellRun run = Shell("{ " + Exe() + " " + args + " >/dev/full; }");
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_EQ(run.output, message) << args;
  }
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(dir_ / "file-01.gif"));
  // Nothing printed to a full output is nothing lost.
  EXPECT_EQ(Shell(Exe() + " -q --form gif89a " + in + " " + file + " >/dev/full").status, 0);
}

// A long animation, and the signal from the shell once the temporary file exists.
TEST_F(ConverterSafety, AnInterruptedExportLeavesNoTemporaryFileAndTheConventionalStatus) {
  std::vector<tools::ArtFrame> frames;
  // 180 x 180 of noise packs to 32,400 bytes, just inside a record's 16-bit packed size.
  Bytes noise(180 * 180);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(1 + (i * 2654435761u >> 13) % 255);
  for (int k = 0; k < 1000; ++k) frames.push_back({180, 180, noise, {}});
  const std::string in = Write("long.spr", tools::BuildSpr(frames, tools::RampFilePalette()));
  const std::string out = (dir_ / "anim.gif").string();
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl(PELLMIRE_EXPORT_EXE, PELLMIRE_EXPORT_EXE, "--form", "anim-opaque", in.c_str(), out.c_str(), nullptr);
      ::_exit(127);
    }
    // Waits, without sleeping, until the converter has its temporary file (or has ended).
    bool seen = false;
    while (!seen && ::waitpid(child, nullptr, WNOHANG) == 0) {
      for (const auto& e : fs::directory_iterator(dir_)) seen = seen || e.path().filename().string().rfind(".pellmire-", 0) == 0;
    }
    ASSERT_TRUE(seen) << "the export ended before the signal could be sent";
    ::kill(child, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Died of the signal itself: a shell reports 128 + its number.
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(Entries(), std::vector<std::string>{"long.spr"}) << strsignal(sig);
  }
}

// The reader of the file list goes away, as `| head -1` does: the converter dies of SIGPIPE, as a
// tool in a pipeline does, and removes its temporary files first, like on the other signals.
TEST_F(ConverterSafety, AReaderThatGoesAwayLeavesNoTemporaryFile) {
  // Frames of noise, so that files are still being written while the first groups are named.
  Bytes noise(100 * 120);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(1 + (i * 2654435761u >> 13) % 255);
  const std::vector<tools::ArtFrame> frames(1500, tools::ArtFrame{100, 120, noise, {}});
  const std::string in = Write("many.spr", tools::BuildSpr(frames, tools::RampFilePalette()));
  const std::string out = (dir_ / "x.gif").string();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(PELLMIRE_EXPORT_EXE, PELLMIRE_EXPORT_EXE, "-j", "4", "--form", "all-gif89a", in.c_str(), out.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The first piece of the list, then the reader is gone: the 1,500 paths are more than the pipe
  // holds, so the converter is still writing them.
  char first[512];
  ASSERT_GT(::read(pipeFds[0], first, sizeof first), 0);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  for (const std::string& name : Entries()) EXPECT_NE(name.rfind(".pellmire-", 0), 0u) << name;
}

// The same in the middle of a many-input run: numbered files written, queued for their group's
// sync or being written, and not one temporary file left anywhere in the output tree. Half the
// inputs replace old files (a temporary name each, synced in groups); the other half's new files
// take their names as soon as they are complete, so whatever of them is left is whole.
TEST_F(ConverterSafety, AnInterruptedManyInputRunLeavesNoTemporaryFile) {
  std::vector<tools::ArtFrame> frames;
  for (int k = 0; k < 40; ++k) {
    Bytes pixels(24 * 32);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + (i * 7 + static_cast<std::size_t>(k)) % 200);
    frames.push_back({24, 32, pixels, {}});
  }
  const Bytes sprite = tools::BuildSpr(frames, tools::RampFilePalette());
  fs::create_directories(dir_ / "in");
  for (int i = 0; i < 200; ++i) Write("in/s" + std::to_string(i) + ".spr", sprite);
  const std::string in = (dir_ / "in").string();
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const fs::path out = dir_ / ("out-" + std::to_string(sig));
    const std::string outText = out.string();
    fs::create_directories(out);
    for (int i = 0; i < 200; i += 2) {
      for (int k = 1; k <= 40; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "s%d-%02d.gif", i, k);
        Write("out-" + std::to_string(sig) + "/" + name, {'o', 'l', 'd'});
      }
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl(PELLMIRE_EXPORT_EXE, PELLMIRE_EXPORT_EXE, "-q", "-j", "2", "--form", "all-gif89a", "--out-dir",
              outText.c_str(), in.c_str(), nullptr);
      ::_exit(127);
    }
    bool seen = false;
    while (!seen && ::waitpid(child, nullptr, WNOHANG) == 0) seen = !TemporariesUnder(out).empty();
    ASSERT_TRUE(seen) << "the run ended before the signal could be sent";
    ::kill(child, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(TemporariesUnder(out), std::vector<std::string>{}) << strsignal(sig);
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string bytes = ReadAll(entry.path().string());
      const bool whole = bytes.rfind("GIF89a", 0) == 0 && bytes.back() == ';';
      EXPECT_TRUE(bytes == "old" || whole) << entry.path();
    }
  }
}

}  // namespace
}  // namespace pellmire
