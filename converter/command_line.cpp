#include "converter/command_line.h"

#include <charconv>

#include "codecs/png/png_frames.h"
#include "sprite/byte_size.h"

namespace pellmire::converter {

namespace {

std::optional<std::int32_t> ParseNumber(std::string_view text) {
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

bool TakesValue(const std::string& option) {
  return option == "--form" || option == "--frame" || option == "--out-dir" || option == "--files-from" ||
         option == "--scale" || option == "-j" || option == "--jobs" || option == "--max-decoded";
}

bool IsPngForm(ExportForm form) {
  const FormWriter w = FormInfo(form).writer;
  return w == FormWriter::Png || w == FormWriter::PngSheet;
}

}  // namespace

std::optional<ExportForm> ParseFormName(const std::string& text) {
  if (const ExportFormInfo* f = FormNamed(text)) return f->form;
  const auto n = ParseNumber(text);
  if (n) {
    if (const ExportFormInfo* entry = DialogEntry(*n)) return entry->form;
  }
  return std::nullopt;
}

std::optional<ConverterCommand> ParseCommand(const std::vector<std::string>& args, std::string& error) {
  ConverterCommand cmd;
  bool haveForm = false, haveFrame = false, info = false, help = false, version = false, haveScale = false,
       options = true;
  const auto fail = [&error](std::string why) {
    error = std::move(why);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (!options || a == "-" || a.empty() || a[0] != '-') {
      cmd.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    std::string value;
    bool haveValue = false;
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {  // --name=value
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      haveValue = true;
      if (!TakesValue(a)) return fail("option " + a + " takes no value");
    } else if (a.size() > 2 && a.rfind("-j", 0) == 0) {  // -j8
      value = a.substr(2);
      a = "-j";
      haveValue = true;
    }
    if (TakesValue(a) && !haveValue) {
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      value = args[++i];
    }
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--info") {
      info = true;
    } else if (a == "--json") {
      cmd.json = true;
    } else if (a == "-q") {
      cmd.quiet = true;
    } else if (a == "-0") {
      cmd.nulSeparated = true;
    } else if (a == "--opaque") {
      cmd.png.opaque = true;
    } else if (a == "--form") {
      const auto form = ParseFormName(value);
      if (haveForm) return fail("--form given twice");
      if (!form) return fail("unknown form \"" + value + "\"");
      cmd.form = *form;
      haveForm = true;
    } else if (a == "--frame") {
      const auto k = ParseNumber(value);
      if (haveFrame) return fail("--frame given twice");
      if (!k || *k < 1) return fail("--frame needs a frame number from 1, not \"" + value + "\"");
      cmd.frame = *k;
      haveFrame = true;
    } else if (a == "--out-dir") {
      if (value.empty()) return fail("--out-dir needs a folder");
      if (!cmd.outDir.empty()) return fail("--out-dir given twice");
      cmd.outDir = value;
    } else if (a == "--files-from") {
      if (value.empty()) return fail("--files-from needs a file, or - for standard input");
      cmd.filesFrom.push_back(value);
    } else if (a == "--scale") {
      const auto n = ParseNumber(value);
      if (!n || *n < 1 || *n > kMaxPngScale) return fail("--scale needs a whole number from 1 to 16, not \"" + value + "\"");
      cmd.png.scale = *n;
      haveScale = true;
    } else if (a == "--max-decoded") {
      const auto size = ParseByteSize(value);
      if (!size) return fail("--max-decoded needs a size such as 1G or 512M, not \"" + value + "\"");
      cmd.maxDecoded = *size;
    } else if (a == "-j" || a == "--jobs") {
      const auto n = ParseNumber(value);
      if (!n || *n < 1 || *n > 4096) return fail("-j needs a number of jobs from 1, not \"" + value + "\"");
      cmd.threads = *n;
    } else {
      return fail("unknown option " + a);
    }
  }

  if (help) {
    cmd.mode = ConverterMode::Help;
    return cmd;
  }
  if (version) {
    cmd.mode = ConverterMode::Version;
    return cmd;
  }
  if (info) {
    if (haveForm || !cmd.outDir.empty()) return fail("--info writes nothing: it takes no --form or --out-dir");
    if (!cmd.filesFrom.empty() && !cmd.json) return fail("--files-from with --info needs --json");
    if (!cmd.json && cmd.operands.size() != 1) return fail("--info takes one FILE.spr (or --json and many)");
    if (cmd.json && cmd.operands.empty() && cmd.filesFrom.empty()) return fail("--info --json needs an input");
    cmd.mode = ConverterMode::Info;
    return cmd;
  }
  if (cmd.json) return fail("--json applies to --info only");
  if (!haveForm) return fail(args.empty() ? "nothing to do: give --form FORM and the files (see --help)" : "--form is missing");
  const ExportFormInfo& form = FormInfo(cmd.form);
  if (haveFrame && form.scope != FormScope::OneFrame) {
    return fail("--frame applies to the single-frame forms bmp, gif89a, gif87a and png only");
  }
  if ((haveScale || cmd.png.opaque) && !IsPngForm(cmd.form)) {
    return fail(std::string(haveScale ? "--scale" : "--opaque") + " applies to the PNG forms only");
  }
  if (cmd.nulSeparated && cmd.filesFrom.empty()) return fail("-0 applies to --files-from only");
  if (!cmd.filesFrom.empty() && cmd.outDir.empty()) return fail("--files-from needs --out-dir");
  if (!cmd.outDir.empty()) {
    if (cmd.operands.empty() && cmd.filesFrom.empty()) return fail("no input given");
    cmd.mode = ConverterMode::Batch;
    return cmd;
  }
  if (cmd.operands.size() != 2 || cmd.operands[0].empty() || cmd.operands[1].empty()) {
    return fail("give one input sprite and one output file, or --out-dir DIR and the inputs");
  }
  if (cmd.operands[1] == "-" && form.scope != FormScope::OneFrame && form.writer != FormWriter::AnimationTransparent &&
      form.writer != FormWriter::AnimationOpaque) {
    return fail(std::string("the form ") + form.name + " writes more than one file: it cannot go to standard output");
  }
  cmd.mode = ConverterMode::OneFile;
  return cmd;
}

std::string UsageText() {
  std::string text =
      "usage: pellmire-export --form FORM [--frame K] INPUT.spr OUTPUT\n"
      "       pellmire-export --form FORM --out-dir DIR [options] INPUT...\n"
      "       pellmire-export --info FILE.spr\n"
      "       pellmire-export --info --json INPUT...\n"
      "       pellmire-export --thumbnail SIZE INPUT.spr OUTPUT.png\n"
      "Converts SPR sprites. An INPUT is a sprite file, or a folder searched for files ending in .spr.\n"
      "  --form FORM        what to write, by name or by the export dialog's number:\n";
  for (const ExportFormInfo& f : kExportForms) {
    std::string number = f.dialogLabel != nullptr ? std::to_string(static_cast<int>(f.form)) : " ";
    std::string name = f.name;
    name.resize(std::max<std::size_t>(name.size(), 17), ' ');
    text += "                       " + number + " " + name + " " + f.help + "\n";
  }
  text +=
      "  --frame K          the frame the single-frame forms write, from 1 (default 1)\n"
      "  --out-dir DIR      many inputs: INPUT at R (its path in the folder it was found in, or its\n"
      "                     name) goes to DIR/R less .spr, plus .bmp/.gif/.png, -01.gif ... or .gif\n"
      "  --files-from FILE  read inputs from FILE (- for standard input), one a line\n"
      "  -0                 the --files-from lists are separated by NUL characters (find -print0)\n"
      "  -j N               convert with N threads (default: the CPUs available)\n"
      "  --scale N          enlarge PNG output N times, 1 to 16 (default 1)\n"
      "  --opaque           PNG: keep palette index 0 visible instead of transparent\n"
      "  --max-decoded SIZE refuse a sprite whose frames would take more than SIZE bytes of memory\n"
      "                     (units K, M, G of 1024; default 1G); it also bounds what an export writes\n"
      "  -q                 print only errors\n"
      "  --info             print the frame count, whether the file has a palette, and each frame's size\n"
      "  --json             with --info: one JSON object a line per input\n"
      "  --thumbnail SIZE   frame 1 as a PNG that fits SIZE x SIZE, for file managers\n"
      "  -h, --help         print this help;   --version  print the version\n"
      "  --                 end of options;    OUTPUT - writes the one file to standard output\n"
      "Prints each file written (one-file form) or a closing count (many inputs). Exit code 0 on\n"
      "success, 1 when an input cannot be read or a file cannot be written, 2 on bad arguments.\n";
  return text;
}

}  // namespace pellmire::converter
