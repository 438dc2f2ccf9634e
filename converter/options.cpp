/*
 * Checks the text given for each command-line option and stores it in the draft's command, and
 * holds the table that ties an option to its help and to the function that applies it. An apply
 * function writes its field only after its checks pass, and otherwise returns a one-line problem
 * and leaves the command as it was. The draft's list of options given is the state these functions
 * share: some count in it to refuse a repeat. The remaining functions hand the table out for
 * listing, and find an export form from a name, a number or an output path's extension.
 */
#include "converter/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "codecs/thumbnail.h"
#include "sprite/byte_size.h"

namespace pellmire::converter {

namespace {

using Problem = std::optional<std::string>;

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" ends early and is refused, as are "", " 12" and "+12". A value too large for 32 bits comes
// back as an error rather than wrapped. "-5" does parse, so callers check the lower bound
// themselves.
std::optional<std::int32_t> ParseNumber(std::string_view text) {
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

Problem ApplyForm(CommandDraft& d, const std::string& value) {
  const auto form = ParseFormName(value);
  // The count includes the occurrence being applied, so the option has to be in d.given before its
  // apply function runs; recorded afterwards, a second --form would pass as the first. Coming
  // before the check of the name, it also reports a repeat whose value is unknown as a repeat.
  if (d.Count("--form") > 1) return "--form given twice";
  if (!form) return "unknown form " + Quoted(value) + "; the forms are " + FormNameList() + ", or 1 to 8";
  d.cmd.form = *form;
  return {};
}

Problem ApplyFrame(CommandDraft& d, const std::string& value) {
  const auto k = ParseNumber(value);
  if (d.Count("--frame") > 1) return "--frame given twice";
  // Only the lower bound can be checked here, as the sprite is not open yet; RunExport compares
  // the number with the sprite's frame count and returns 2 when it is too high.
  if (!k || *k < 1) return "--frame needs a frame number from 1, not " + Quoted(value);
  d.cmd.frame = *k;
  return {};
}

Problem ApplyOutDir(CommandDraft& d, const std::string& value) {
  // Refusing an empty value first is what lets the next line take a non-empty outDir as the sign
  // of an earlier --out-dir, without counting.
  if (value.empty()) return "--out-dir needs a folder";
  if (!d.cmd.outDir.empty()) return "--out-dir given twice";
  d.cmd.outDir = value;
  return {};
}

Problem ApplyFilesFrom(CommandDraft& d, const std::string& value) {
  if (value.empty()) return "--files-from needs a file, or - for standard input";
  // May be repeated: each list is added after the ones before it, in command-line order.
  d.cmd.filesFrom.push_back(value);
  return {};
}

Problem ApplyJobs(CommandDraft& d, const std::string& value) {
  const auto n = ParseNumber(value);
  // The message says -j even when --jobs was written. A repeat is not refused: the last value
  // stands.
  if (!n || *n < 1 || *n > 4096) return "-j needs a number of jobs from 1, not " + Quoted(value);
  d.cmd.threads = *n;
  return {};
}

Problem ApplyScale(CommandDraft& d, const std::string& value) {
  const auto n = ParseNumber(value);
  if (!n || *n < 1 || *n > kMaxPngScale) {
    return "--scale needs a whole number from 1 to " + std::to_string(kMaxPngScale) + ", not " + Quoted(value);
  }
  d.cmd.png.scale = *n;
  return {};
}

// A whole number from `low` to `high` for option `name`, or the problem.
Problem NumberIn(const std::string& value, const char* name, std::int32_t low, std::int32_t high, std::int32_t& to) {
  const auto n = ParseNumber(value);
  // `to` is written only once the number is within both bounds, so a refused value leaves the
  // field as it was. For --max-sheet 0 the problem reads: --max-sheet needs a whole number from 1
  // to 1000000, not "0".
  if (!n || *n < low || *n > high) {
    std::string problem = name;
    problem += " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return problem + ", not " + Quoted(value);
  }
  to = *n;
  return {};
}

Problem ApplyDelay(CommandDraft& d, const std::string& value) {
  // Writes timing.delay alone and leaves timing.fps as it is, so with both options given the draft
  // keeps both values.
  return NumberIn(value, "--delay", 1, kMaxDelay, d.cmd.timing.delay);
}

Problem ApplyFps(CommandDraft& d, const std::string& value) {
  return NumberIn(value, "--fps", 1, kMaxFps, d.cmd.timing.fps);
}

Problem ApplyLoop(CommandDraft& d, const std::string& value) {
  // The range starts at 0, unlike that of the other timing options, because 0 is the value for
  // playing forever.
  return NumberIn(value, "--loop", 0, kMaxLoop, d.cmd.timing.loop);
}

Problem ApplyMaxSheet(CommandDraft& d, const std::string& value) {
  if (d.Count("--max-sheet") > 1) return "--max-sheet given twice";
  return NumberIn(value, "--max-sheet", 1, 1000000, d.cmd.maxSheet);
}

Problem ApplyMaxDecoded(CommandDraft& d, const std::string& value) {
  // The size is parsed by ParseByteSize rather than ParseNumber because it may carry a unit. The
  // result bounds both the frames when the sprite is opened and the bytes an export makes from
  // them (see RunExport).
  const auto size = ParseByteSize(value);
  if (!size) return "--max-decoded needs a size such as 1G or 512M, not " + Quoted(value);
  d.cmd.maxDecoded = *size;
  return {};
}

Problem ApplyThumbnail(CommandDraft& d, const std::string& value) {
  const auto size = ParseNumber(value);
  if (d.Count("--thumbnail") > 1) return "--thumbnail given twice";
  if (!size || *size < 1 || *size > kMaxThumbnailSize) {
    return "--thumbnail: SIZE must be a whole number from 1 to " + std::to_string(kMaxThumbnailSize) + ", not '" +
           value + "'";
  }
  d.cmd.thumbnailSize = *size;
  return {};
}

// The flags that set one field.
template <auto Field>
Problem Set(CommandDraft& d, const std::string&) {
  // Field is a pointer to a bool member of ConverterCommand, fixed at compile time, so each flag
  // gets a plain function that fits ApplyOption. The value argument is there for that signature
  // and is ignored; giving a flag twice changes nothing.
  d.cmd.*Field = true;
  return {};
}

// Written out because the flag sits inside cmd.png: a pointer to a member of ConverterCommand
// cannot reach a field of a nested struct, so Set does not serve here.
Problem SetOpaque(CommandDraft& d, const std::string&) {
  d.cmd.png.opaque = true;
  return {};
}

// The order of the rows is the order Options() and OptionRows() hand on. Limits quoted in the help
// strings, such as "1 to 16" for --scale and "1 to 100" for --fps, are plain text, while the
// checks use kMaxPngScale and kMaxFps, so a changed constant needs its row changed too. The two
// trailing fields may be left out: the row then lists no values and does not count as shaping
// files.
const std::array kOptions = {
    Option{"--form", 0, "FORM", "what to write, by name or by the export dialog's number:", ApplyForm,
           OptionValues::Forms, true},
    Option{"--frame", 0, "K", "the frame the single-frame forms write, from 1 (default 1)", ApplyFrame,
           OptionValues::None, true},
    Option{"--out-dir", 0, "DIR",
           "many inputs: INPUT at R (its path in the folder it was found in, or its\n"
           "name) goes to DIR/R less .spr, plus .bmp/.gif/.png, -01.gif ... or .gif",
           ApplyOutDir},
    Option{"--files-from", 0, "FILE",
           "read inputs from FILE (- for standard input), one a line; each is\n"
           "written at its listed path below DIR (/x/y.spr at DIR/x/y...)",
           ApplyFilesFrom},
    Option{"-0", '0', "", "the --files-from lists are separated by NUL characters (find -print0)",
           Set<&ConverterCommand::nulSeparated>},
    Option{"--jobs", 'j', "N", "convert with N threads (default: the CPUs available)", ApplyJobs},
    Option{"--scale", 0, "N", "enlarge PNG output N times, 1 to 16 (default 1)", ApplyScale,
           OptionValues::None, true},
    Option{"--opaque", 0, "", "PNG and WebP: keep palette index 0 visible instead of transparent", SetOpaque,
           OptionValues::None, true},
    Option{"--compact", 0, "", "GIF forms: the same pictures in far fewer bytes (standard LZW, the\n"
           "colours used, animations as the rectangles that change)", Set<&ConverterCommand::compact>,
           OptionValues::None, true},
    Option{"--delay", 0, "CS", "animations: each frame shows CS hundredths of a second (default 100)", ApplyDelay,
           OptionValues::None, true},
    Option{"--fps", 0, "N",
           "animations: N frames a second, 1 to 100, instead of --delay (both also\n"
           "give the frames' durations in sheet-png's JSON)",
           ApplyFps, OptionValues::None, true},
    Option{"--loop", 0, "N", "animations: play N times in all, 0 forever (default 0)", ApplyLoop,
           OptionValues::None, true},
    Option{"--max-sheet", 0, "PIXELS",
           "sheet-png: a sheet larger than PIXELS on a side is split into pages\n"
           "NAME-01.png, NAME-02.png, ..., all listed in NAME.json",
           ApplyMaxSheet, OptionValues::None, true},
    Option{"--update", 'u', "", "convert an input only when a file it writes is missing or older than it",
           Set<&ConverterCommand::update>},
    Option{"--max-decoded", 0, "SIZE",
           "refuse a sprite whose frames would take more than SIZE bytes of memory\n"
           "(units K, M, G of 1024; default 1G); it also bounds what an export writes",
           ApplyMaxDecoded, OptionValues::None, true},
    Option{"-q", 'q', "", "print only errors", Set<&ConverterCommand::quiet>},
    Option{"--info", 0, "", "print the frame count, whether the file has a palette, and each frame's size", nullptr},
    Option{"--json", 0, "", "with --info: one JSON object a line per input", Set<&ConverterCommand::json>},
    Option{"--thumbnail", 0, "SIZE", "frame 1 as a PNG that fits SIZE x SIZE, for file managers", ApplyThumbnail},
    Option{"--help", 'h', "", "print this help", nullptr},
    Option{"--version", 0, "", "print the version", nullptr},
};

}  // namespace

// Compares with the name in the table, not with what was typed, so -j and --jobs count together
// under "--jobs"; asking for "-j" gives 0.
int CommandDraft::Count(std::string_view name) const {
  const auto named = [name](const Given& g) { return g.option->name == name; };
  return static_cast<int>(std::count_if(given.begin(), given.end(), named));
}

std::span<const Option> Options() { return kOptions; }

std::span<const cli::OptionRow> OptionRows() {
  // Built on the first call and never changed after, so the returned span stays valid for the rest
  // of the run. Copying kOptions front to back is what keeps row i matched to Options()[i].
  static const std::vector<cli::OptionRow> rows = [] {
    std::vector<cli::OptionRow> all;
    for (const Option& o : kOptions) all.push_back({o.name, o.shortName, o.value, o.help});
    return all;
  }();
  return rows;
}

std::string OptionNames(const Option& option) {
  return cli::OptionNames({option.name, option.shortName, option.value, option.help});
}

std::string FormNameList() {
  std::string list;
  for (const ExportFormInfo& f : kExportForms) list += (list.empty() ? "" : ", ") + std::string(f.name);
  return list;
}

// Looks for the dot only after the last slash, so "a.b/walk" has no extension, and a name that
// starts with its only dot, such as ".png", has none either. For "out/walk.PNG" the extension is
// kept as ".PNG" for messages, while ".png" is what gets compared with the forms.
FormFromName FormForOutputName(const std::string& output) {
  FormFromName found;
  const std::size_t slash = output.rfind('/');
  const std::string name = output.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return found;
  found.extension = name.substr(dot);
  std::string lower = found.extension;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  // A name stands for one frame in one file; when two single-frame forms write the extension,
  // every form writing it is a candidate, for the problem to list.
  std::vector<ExportForm> single;
  for (const ExportFormInfo& f : kExportForms) {
    if (lower != f.extension) continue;
    found.writing.push_back(f.name);
    if (f.scope == FormScope::OneFrame) single.push_back(f.form);
  }
  // With no single-frame form or several, form stays empty, while extension and writing are still
  // filled in so the caller can explain why.
  if (single.size() == 1) found.form = single.front();
  return found;
}

// A name is tried before a number. "3" goes to DialogEntry(3) only if no form has that name; text
// that is neither a name nor the number of an entry gives nothing.
std::optional<ExportForm> ParseFormName(const std::string& text) {
  if (const ExportFormInfo* f = FormNamed(text)) return f->form;
  if (const auto n = ParseNumber(text)) {
    if (const ExportFormInfo* entry = DialogEntry(*n)) return entry->form;
  }
  return std::nullopt;
}

}  // namespace pellmire::converter
