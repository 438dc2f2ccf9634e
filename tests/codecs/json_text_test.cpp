// JSON strings of the text the program writes for scripts: what JSON needs escaped, and bytes that
// belong to no UTF-8 character (a path is any bytes).
#include "codecs/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pellmire {
namespace {

// A path is any bytes but JSON text is UTF-8: a byte that does not belong to a well-formed UTF-8
// character becomes U+FFFD, so that every line stays JSON a script can parse.
TEST(JsonStrings, EscapesWhatJsonNeedsAndReplacesBytesThatAreNotUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain/a.spr", "\"plain/a.spr\""},
      {"q\"b\\c\n\x01\x7f", "\"q\\\"b\\\\c\\u000a\\u0001\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},  // é € 😀
      {"bad\xff\xfe.spr", "\"bad\\ufffd\\ufffd.spr\""},
      {"cut\xc3", "\"cut\\ufffd\""},                          // a character cut short at the end
      {"\xe2\x82x", "\"\\ufffd\\ufffdx\""},                     // ... or in the middle
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                       // an overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},   // past U+10FFFF
      {"\x80" "a", "\"\\ufffda\""},                          // a continuation byte alone
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

}  // namespace
}  // namespace pellmire
