/*
 * Turns the text of a frame list into ranges, then resolves those ranges against an input's frame
 * count into picks numbered from 0. Parsing does not know the count, so an open range keeps a last
 * of 0 until PickFrames puts the count in its place. One bad item rejects the whole text.
 */
#include "pack/frame_list.h"

#include <charconv>

#include "sprite/spr_writer.h"

namespace pellmire::pack {

namespace {

std::optional<std::int32_t> Number(std::string_view text) {
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The text must be used up, so "3x" fails, as does an empty item. Refusing 0 keeps a typed 0
  // apart from the 0 that marks an open range.
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) return std::nullopt;
  return n;
}

}  // namespace

std::optional<FrameList> ParseFrameList(const std::string& text) {
  FrameList list;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::size_t dash = item.find('-');
    FrameList::Range range;
    if (dash == std::string_view::npos) {
      const auto n = Number(item);
      if (!n) return std::nullopt;
      range = {*n, *n};
    } else {
      const auto first = Number(item.substr(0, dash));
      const std::string_view lastText = item.substr(dash + 1);
      const auto last = lastText.empty() ? std::optional<std::int32_t>(0) : Number(lastText);
      if (!first || !last) return std::nullopt;
      range = {*first, *last};
    }
    list.ranges.push_back(range);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return list;
}

std::string PickFrames(const FrameList& list, std::int32_t count, std::vector<std::int32_t>& picked) {
  for (const FrameList::Range& r : list.ranges) {
    const std::int32_t last = r.last == 0 ? count : r.last;
    for (const std::int32_t n : {r.first, last}) {
      if (n > count) {
        return "there is no frame " + std::to_string(n) + ": it has " + std::to_string(count) +
               (count == 1 ? " frame" : " frames");
      }
    }
    // "5-3" gives 4, 3, 2. An open range never descends, as its first is at most count by now.
    const std::int32_t step = last >= r.first ? 1 : -1;
    for (std::int32_t k = r.first;; k += step) {
      // Tested before the push, so exactly kMaxSprFrames picks pass.
      if (picked.size() >= static_cast<std::size_t>(kMaxSprFrames)) {
        return "it picks more than " + std::to_string(kMaxSprFrames) + " frames, the most an SPR file holds";
      }
      picked.push_back(k - 1);
      if (k == last) break;
    }
  }
  return {};
}

}  // namespace pellmire::pack
