// --frames LIST: frames picked from an input by number, in any order, repeats allowed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellmire::pack {

// "1-3,7,5": numbers from 1 and ranges FIRST-LAST (descending too: 5-1), or FIRST- to the last.
struct FrameList {
  struct Range {
    std::int32_t first = 1;
    std::int32_t last = 0;  // 0: to the input's last frame
  };
  std::vector<Range> ranges;
};

// The list, or nothing when the text is not one.
std::optional<FrameList> ParseFrameList(const std::string& text);

// The frames, from 0, that the list picks from `count`; "" or why not ("there is no frame 9:
// it has 8 frames").
std::string PickFrames(const FrameList& list, std::int32_t count, std::vector<std::int32_t>& picked);

}  // namespace pellmire::pack
