/*
 * Holds the option table and the functions that put an option's value into the draft. A function
 * sees only the operands read so far, which is how --frames finds the INPUT before it. Each
 * returns a one-line problem, or nothing when the value was taken. The cli code gets the table as
 * plain rows in the same order, so a row number means the same option in both.
 */
#include "pack/pack_options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "sprite/byte_size.h"

namespace pellmire::pack {

namespace {

using Problem = std::optional<std::string>;

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

Problem ApplyFrames(PackDraft& d, const std::string& value) {
  const auto list = ParseFrameList(value);
  if (!list) return "--frames needs frame numbers from 1 and ranges, such as 1-3,7,5 or 2-, not " + Quoted(value);
  // Operand 0 is OUTPUT, so fewer than two means no INPUT has come yet: `out.spr --frames 1 a.gif`
  // is refused.
  if (d.operands.size() < 2) return "--frames follows the INPUT it picks from: OUTPUT.spr INPUT --frames LIST";
  std::optional<FrameList>& frames = d.frames.back();
  // The slot is the last operand's own, so `a.gif --frames 1 b.gif --frames 2` passes and only a
  // second list for one INPUT is refused.
  if (frames) return "--frames given twice for " + d.operands.back();
  frames = *list;
  return {};
}

Problem ApplyPalette(PackDraft& d, const std::string& value) {
  if (value.empty()) return "--palette needs a file";
  // An empty palette means the option was not given, which is why an empty value is refused above.
  if (!d.cmd.palette.empty()) return "--palette given twice";
  d.cmd.palette = value;
  return {};
}

Problem ApplyJobs(PackDraft& d, const std::string& value) {
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that is not part of the number, so the end is checked
  // too: "4x" fails there. Zero is refused because in threads it stands for "not given".
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 4096) {
    return "-j needs a number of jobs from 1, not " + Quoted(value);
  }
  d.cmd.threads = n;
  return {};
}

Problem ApplyMaxDecoded(PackDraft& d, const std::string& value) {
  const auto size = ParseByteSize(value);
  if (!size) return "--max-decoded needs a size such as 1G or 512M, not " + Quoted(value);
  // A repeated --max-decoded replaces the earlier size, unlike --palette, which may be given only
  // once.
  d.cmd.maxDecoded = *size;
  return {};
}

// Written out because the flag sits inside mapping, where a pointer to a member of PackCommand, as
// Set takes, does not reach.
Problem SetRemap(PackDraft& d, const std::string&) {
  d.cmd.mapping.remap = true;
  return {};
}

Problem SetNearest(PackDraft& d, const std::string&) {
  d.cmd.mapping.nearest = true;
  return {};
}

// The field is a template argument, so each flag gets a plain function whose address fits the
// table's apply pointer.
template <auto Field>
Problem Set(PackDraft& d, const std::string&) {
  d.cmd.*Field = true;
  return {};
}

// Has and Count look options up by the first column, whichever spelling was typed: -h is found as
// "--help". A draft's given list points into this array.
const std::array kOptions = {
    PackOption{"--frames", 0, "LIST",
               "the frames of the INPUT before it, in this order: numbers from 1 and\n"
               "ranges, 1-3,7,5 or 2- (to the last); repeats allowed",
               ApplyFrames},
    PackOption{"--palette", 0, "FILE",
               "the palette to write (default: the first input's): an SPR file, an indexed\n"
               "PNG, GIF or BMP, or a raw file of 256 RGBA (1024 bytes) or RGB (768) colours",
               ApplyPalette},
    PackOption{"--remap", 0, "", "map the colours of inputs whose palette differs onto the palette", SetRemap},
    PackOption{"--nearest", 0, "", "a colour not in the palette becomes the nearest one (and is counted)", SetNearest},
    PackOption{"--composite", 0, "",
               "GIF: each frame is the whole screen as a browser shows it (disposal and\n"
               "transparency applied); without it each image is a frame of its own size",
               Set<&PackCommand::composite>},
    PackOption{"--jobs", 'j', "N", "decode with N threads (default: the CPUs available)", ApplyJobs},
    PackOption{"--max-decoded", 0, "SIZE",
               "refuse inputs whose pixels would take more than SIZE bytes of memory, and\n"
               "a sprite whose frames would (units K, M, G of 1024; default 1G)",
               ApplyMaxDecoded},
    PackOption{"-q", 'q', "", "print only errors", Set<&PackCommand::quiet>},
    PackOption{"--help", 'h', "", "print this help", nullptr},
    PackOption{"--version", 0, "", "print the version", nullptr},
};

}  // namespace

int PackDraft::Count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(given.begin(), given.end(), [name](const PackOption* o) { return o->name == name; }));
}

std::span<const PackOption> PackOptions() { return kOptions; }

std::span<const cli::OptionRow> PackOptionRows() {
  // Built on the first call and not changed after, so the span returned stays valid for the rest
  // of the run.
  static const std::vector<cli::OptionRow> rows = [] {
    std::vector<cli::OptionRow> all;
    for (const PackOption& o : kOptions) all.push_back({o.name, o.shortName, o.value, o.help});
    return all;
  }();
  return rows;
}

}  // namespace pellmire::pack
