// The names of a batch export's numbered files, made from the chosen path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/batch_file_name.h"

namespace pellmire {
namespace {

// A chosen path loses the last four characters of its file name, whatever they are, and gains a
// dash, the number and the new extension, as the table spells out case by case.
TEST(BatchFileName, NamesFromTheChosenPath) {
  struct Case {
    std::string path;
    std::int32_t number;
    std::string extension;
    std::string name;
  };
  // Characters count, not bytes: "piñata" keeps "pi", where dropping four bytes of UTF-8 would
  // split the ñ. A name of four characters or fewer leaves nothing, and the folder stays.
  const std::vector<Case> cases = {
      {"out/walk.gif", 1, ".gif", "out/walk-01.gif"},
      {"out/walk.gif", 3, ".bmp", "out/walk-03.bmp"},
      {"out/walking", 1, ".bmp", "out/wal-01.bmp"},
      {"out/walk.gif", 99, ".gif", "out/walk-99.gif"},
      {"out/walk.gif", 100, ".gif", "out/walk-100.gif"},
      {"out/walk.gif", 1234, ".gif", "out/walk-1234.gif"},
      {"/tmp/ab", 2, ".gif", "/tmp/-02.gif"},
      {"/tmp/abcd", 2, ".gif", "/tmp/-02.gif"},
      {"ab", 1, ".bmp", "-01.bmp"},
      {"/tmp/año.gif", 1, ".gif", "/tmp/año-01.gif"},
      {"/tmp/niño", 1, ".gif", "/tmp/-01.gif"},
      {"/tmp/piñata", 1, ".gif", "/tmp/pi-01.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchFileName(c.path, c.number, c.extension), c.name) << c.path;
}

}  // namespace
}  // namespace pellmire
