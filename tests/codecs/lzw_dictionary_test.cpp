// The encoder's dictionary on its own: pairs in slots and in the spill table, emptying (also when
// the slot generations run out), and run chains walked by their length up to a full dictionary.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/gif/lzw_dictionary.h"

namespace pellmire::lzw {
namespace {

// The code the slot of (prefix, pixel) holds for that pair, 0 when it holds another pair or none.
std::uint32_t InSlot(const Dictionary& d, std::uint32_t prefix, std::uint32_t pixel) {
  const std::uint32_t match = *d.SlotOf(prefix, pixel) ^ d.TagOf(prefix, pixel);
  return match < 256 ? match + 256 : 0;
}

bool SlotFree(const Dictionary& d, std::uint32_t prefix, std::uint32_t pixel) {
  return *d.SlotOf(prefix, pixel) < d.Generation();
}

TEST(LzwDictionary, PairsSharingASlotGoToTheSpillTableAndResetEmptiesBoth) {
  Dictionary d;
  d.Reset();
  // (1, 2) and (257, 66) share a slot (same low 8 bits of the prefix, low 6 bits of the pixel).
  ASSERT_EQ(d.SlotOf(1, 2), d.SlotOf(257, 66));
  d.EnterInSlot(d.SlotOf(1, 2), d.TagOf(1, 2));
  EXPECT_EQ(InSlot(d, 1, 2), 258u);
  EXPECT_EQ(InSlot(d, 257, 66), 0u);
  EXPECT_FALSE(SlotFree(d, 257, 66));

  std::vector<std::uint16_t> codes(4);
  // A miss: the prefix is written, the pair spilled with the next code, the pixel starts anew.
  Step step = d.ExtendSpilled(257, 66, codes.data());
  EXPECT_EQ(step.prefix, 66u);
  EXPECT_EQ(step.out - codes.data(), 1);
  EXPECT_EQ(codes[0], 257);
  EXPECT_EQ(d.FindSpilled(257, 66), 259u);
  // Then a hit: the string goes on with the pair's code, nothing written.
  step = d.ExtendSpilled(257, 66, codes.data());
  EXPECT_EQ(step.prefix, 259u);
  EXPECT_EQ(step.out, codes.data());

  d.Reset();
  EXPECT_EQ(d.Next(), kFirstStringCode);
  EXPECT_TRUE(SlotFree(d, 1, 2));
  EXPECT_EQ(d.FindSpilled(257, 66), 0u);
}

TEST(LzwDictionary, EveryResetEmptiesTheSlotsAlsoWhenTheGenerationsRunOut) {
  Dictionary d;
  for (int reset = 1; reset <= 70; ++reset) {
    d.Reset();
    ASSERT_TRUE(SlotFree(d, 9, 200)) << "reset " << reset;
    ASSERT_EQ(InSlot(d, 9, 200), 0u) << "reset " << reset;
    d.EnterInSlot(d.SlotOf(9, 200), d.TagOf(9, 200));
    ASSERT_EQ(InSlot(d, 9, 200), 258u);
  }
}

TEST(LzwDictionary, EnterFreePairsStopsAtTheFirstTakenSlot) {
  Dictionary d;
  d.Reset();
  const std::uint8_t pixels[] = {1, 2, 3, 1, 2, 9};
  // (1, 2), (2, 3) and (3, 1) are entered; (1, 2) comes back and holds its slot.
  EXPECT_EQ(d.EnterFreePairs(pixels, 5), 3u);
  EXPECT_EQ(d.Next(), 261u);
  EXPECT_EQ(InSlot(d, 1, 2), 258u);
  EXPECT_EQ(InSlot(d, 2, 3), 259u);
  EXPECT_EQ(InSlot(d, 3, 1), 260u);
  EXPECT_TRUE(SlotFree(d, 2, 9));
}

TEST(LzwDictionary, RunsWalkTheirChainAndAFullDictionaryWritesAClear) {
  struct Case {
    const char* name;
    std::uint32_t ahead;  // pixels p after the first
    std::vector<std::uint16_t> codes;
    std::uint32_t prefix;
  };
  std::vector<std::uint16_t> full = {7};
  for (std::uint16_t c = 258; c <= 510; ++c) full.push_back(c);
  full.push_back(kClearCode);
  // 7 repeated 1 to 254 times (255 * 254 / 2 pixels) fills the dictionary: the clear follows.
  const std::uint32_t toFull = 254u * 255u / 2u;
  std::vector<std::uint16_t> past = full;
  past.insert(past.end(), {7, 258});
  // Seven pixels: 7 | 7 7 | 7 7 7, and the string 7 is left; six: 7 | 7 7, and 7 7 7 is left.
  // Two pixels: 7, and 7 is left; three: 7, and 7 7 is left.
  for (const Case& c : {Case{"Two", 1, {7}, 7}, Case{"Three", 2, {7}, 258}, Case{"Seven", 6, {7, 258, 259}, 7},
                        Case{"Six", 5, {7, 258}, 259},
                        Case{"UpToFull", toFull, full, 7}, Case{"PastFull", toFull + 4, past, 258}}) {
    Dictionary d;
    d.Reset();
    std::vector<std::uint16_t> out(300);
    const Step step = d.WalkRun(7, c.ahead, out.data());
    out.resize(static_cast<std::size_t>(step.out - out.data()));
    EXPECT_EQ(out, c.codes) << c.name;
    EXPECT_EQ(step.prefix, c.prefix) << c.name;
  }
  // A chain built by one run serves the next: 7 7 7 is known, so four pixels are 7 7 7 | 7.
  Dictionary d;
  d.Reset();
  std::vector<std::uint16_t> out(8);
  d.WalkRun(7, 5, out.data());
  ASSERT_EQ(d.RunChain(7), 3u);
  const Step step = d.WalkRun(7, 3, out.data());
  EXPECT_EQ(step.out - out.data(), 1);
  EXPECT_EQ(out[0], 259);
  EXPECT_EQ(step.prefix, 7u);
  EXPECT_EQ(d.RunChain(7), 4u);
  EXPECT_EQ(d.RunCode(7, 4), 260u);
}

}  // namespace
}  // namespace pellmire::lzw
