// The WebAssembly module's calls, which web/module/api.mjs wraps: a sprite's bytes in, an answer
// out, held in the module's memory until the wrapper has copied it and releases it. Each call
// reads its options through the converter's own command line, so the values, their checks and
// their messages are the converter's; the files come from the converter's own export, in memory.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "codecs/json_text.h"
#include "converter/command_line.h"
#include "converter/info.h"
#include "converter/options.h"
#include "export/sprite_export.h"
#include "sprite/frame_rows.h"
#include "sprite/frame_source.h"
#include "sprite/palette_colors.h"
#include "sprite/spr_reader.h"

namespace {

using namespace pellmire;

// What a call gives back: the failure (empty when it worked), text, and blobs of bytes.
struct Answer {
  std::string error;
  std::string text;
  MemoryFiles files;
};

// The options the wrapper passes: `count` strings back to back, each ended by a NUL, each "--name"
// or "--name=value". Only the options that shape the files are taken from the page; the rest of
// the converter's command line (where the files go, threads, --info) is this module's to say.
std::vector<std::string> ReadOptions(const char* packed, std::int32_t count, std::string& why) {
  std::vector<std::string> options;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string option(packed);
    packed += option.size() + 1;
    const std::string name = option.substr(0, option.find('='));
    bool known = false;
    for (const converter::Option& o : converter::Options()) {
      if (o.name == name && o.shapesFiles) known = true;
    }
    if (!known) {
      why = "unknown option " + name;
      return {};
    }
    options.push_back(std::move(option));
  }
  return options;
}

// The converter's command for these options and `operand`: its --out-dir run, or (`info`) its
// --info --json; nullopt and the converter's reason in `why` when it would refuse them.
std::optional<converter::ConverterCommand> CommandFor(const char* packed, std::int32_t count, bool info,
                                                      const std::string& operand, std::string& why) {
  std::vector<std::string> args = ReadOptions(packed, count, why);
  if (!why.empty()) return std::nullopt;
  if (info) {
    args.insert(args.begin(), {"--info", "--json"});
  } else {
    args.insert(args.end(), {"--out-dir", "."});
  }
  args.insert(args.end(), {"--", operand});
  converter::UsageError error;
  auto cmd = converter::ParseCommand(args, error);
  if (!cmd) why = error.problem;
  return cmd;
}

// The whole sprite read from its bytes as the converter reads a file, within its budget.
bool ReadSprite(std::span<const std::uint8_t> bytes, std::uint64_t budget, SprHeader& header, SprFrames& frames,
                std::string& why) {
  MemorySprInput input(bytes);
  const OpenResult opened = LoadSpr(input, header, frames, OpenLimits{budget});
  if (opened.outcome == OpenOutcome::Opened) return true;
  why = opened.reason;
  return false;
}

// Runs `work` on a fresh answer; what it throws becomes the answer's error.
template <typename Work>
Answer* Answered(Work work) {
  auto* answer = new (std::nothrow) Answer;
  if (answer == nullptr) return nullptr;
  try {
    work(*answer);
  } catch (const std::bad_alloc&) {
    answer->files.clear();
    answer->error = "Not enough memory";
  } catch (const std::exception& e) {
    answer->error = e.what();
  }
  return answer;
}

std::span<const std::uint8_t> BytesAt(const std::uint8_t* bytes, std::size_t size) { return {bytes, size}; }

}  // namespace

extern "C" {

// Text: the object --info --json prints for the sprite, without its path; {"error": WHY} for a
// sprite the converter cannot read.
EMSCRIPTEN_KEEPALIVE Answer* pm_info(const std::uint8_t* bytes, std::size_t size, const char* options,
                                     std::int32_t count) {
  return Answered([&](Answer& answer) {
    const auto cmd = CommandFor(options, count, true, "sprite.spr", answer.error);
    if (!cmd) return;
    SprHeader header;
    SprFrames frames;
    std::string why;
    if (!ReadSprite(BytesAt(bytes, size), cmd->maxDecoded, header, frames, why)) {
      answer.text = "{\"error\": " + JsonString(why) + "}";
      return;
    }
    answer.text = "{" + converter::InfoJsonFields(header, frames) + "}";
  });
}

// Files: what pellmire-export --out-dir DIR with these options writes for an input named `name`,
// named as in DIR.
EMSCRIPTEN_KEEPALIVE Answer* pm_convert(const std::uint8_t* bytes, std::size_t size, const char* options,
                                        std::int32_t count, const char* name) {
  return Answered([&](Answer& answer) {
    const auto cmd = CommandFor(options, count, false, name, answer.error);
    if (!cmd) return;
    SprHeader header;
    SprFrames frames;
    if (!ReadSprite(BytesAt(bytes, size), cmd->maxDecoded, header, frames, answer.error)) return;
    MemoryExport made = ExportSpriteToMemory(converter::ExportRequestOf(*cmd), header, MemoryFrames(frames), name);
    if (!made.result.ok) {
      answer.error = made.result.reason;
      return;
    }
    answer.files = std::move(made.files);
  });
}

// What the page draws: text [[width, height], ...] of the frames, a blob of each frame's palette
// indexes (its true width, rows top first: the PNG form's image at scale 1; a frame of no pixels
// is 0 x 0), then the palette's 256 colours as red, green, blue, 255.
EMSCRIPTEN_KEEPALIVE Answer* pm_open(const std::uint8_t* bytes, std::size_t size, const char* options,
                                     std::int32_t count) {
  return Answered([&](Answer& answer) {
    const auto cmd = CommandFor(options, count, true, "sprite.spr", answer.error);
    if (!cmd) return;
    SprHeader header;
    SprFrames frames;
    if (!ReadSprite(BytesAt(bytes, size), cmd->maxDecoded, header, frames, answer.error)) return;
    answer.text = "[";
    for (std::int32_t k = 0; k < header.Count; ++k) {
      const SprFrame& frame = frames[static_cast<std::size_t>(k)];
      const std::int32_t width = frame.Width > 0 && frame.Height > 0 ? frame.Width : 0;
      const std::int32_t height = width > 0 ? frame.Height : 0;
      answer.text += (k == 0 ? "[" : ", [") + std::to_string(width) + ", " + std::to_string(height) + "]";
      Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      // Rows as the PNG form draws them: the working width's rows, cut to the true width.
      const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
      std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max(FrameStride(frame), 0)));
      for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = grid.Row(y, scratch.data());
        std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
      }
      answer.files.push_back({{}, std::move(pixels)});
    }
    answer.text += "]";
    Bytes palette(1024);
    for (int i = 0; i < 256; ++i) {
      const Rgb c = PaletteEntry(header.Palette, static_cast<std::uint8_t>(i));
      palette[static_cast<std::size_t>(i) * 4 + 0] = c.red;
      palette[static_cast<std::size_t>(i) * 4 + 1] = c.green;
      palette[static_cast<std::size_t>(i) * 4 + 2] = c.blue;
      palette[static_cast<std::size_t>(i) * 4 + 3] = 255;
    }
    answer.files.push_back({{}, std::move(palette)});
  });
}

// The parts of an answer, for the wrapper to copy out.
EMSCRIPTEN_KEEPALIVE const char* pm_error(const Answer* a) { return a == nullptr ? "Not enough memory" : a->error.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* pm_text(const Answer* a) { return a->text.c_str(); }
EMSCRIPTEN_KEEPALIVE std::int32_t pm_count(const Answer* a) { return static_cast<std::int32_t>(a->files.size()); }
EMSCRIPTEN_KEEPALIVE const char* pm_name(const Answer* a, std::int32_t i) {
  return a->files[static_cast<std::size_t>(i)].name.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* pm_data(const Answer* a, std::int32_t i) {
  return a->files[static_cast<std::size_t>(i)].bytes.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t pm_size(const Answer* a, std::int32_t i) {
  return a->files[static_cast<std::size_t>(i)].bytes.size();
}
EMSCRIPTEN_KEEPALIVE void pm_release(Answer* a) { delete a; }

}  // extern "C"
