/*
 * Turns the argument list into one ConverterCommand or one usage problem. cli::ReadArguments first
 * hands each option to Give, which notes it in the draft and applies its value, and each operand
 * to the draft's list. Only then does Resolve choose the mode and check which options go together,
 * so those checks do not depend on the order of the words on the line. An empty Problem means all
 * is well; the first one found ends the parse and gets its hint from the raw arguments.
 */
#include "converter/command_line.h"

#include <ostream>
#include <string_view>

#include "converter/options.h"
#include "converter/usage.h"

namespace pellmire::converter {

namespace {

using Problem = std::optional<std::string>;

// The draft keeps the option's address, so `option` must be a table row that outlives it. An
// option whose apply is null leaves only this record, to be looked up later by name.
Problem Give(CommandDraft& d, const Option& option, std::string spelled, const std::string& value) {
  d.given.push_back({&option, std::move(spelled)});
  return option.apply != nullptr ? option.apply(d, value) : std::nullopt;
}

// Goes by the form's writer, so a PNG sheet counts as well as a single picture.
bool IsPngForm(ExportForm form) {
  const FormWriter w = FormInfo(form).writer;
  return w == FormWriter::Png || w == FormWriter::PngSheet;
}

bool IsWebpForm(ExportForm form) {
  const FormWriter w = FormInfo(form).writer;
  return w == FormWriter::Webp || w == FormWriter::AnimationWebp;
}

bool IsGifForm(ExportForm form) {
  const FormWriter w = FormInfo(form).writer;
  return w == FormWriter::Gif89a || w == FormWriter::Gif87a || w == FormWriter::AnimationTransparent ||
         w == FormWriter::AnimationOpaque;
}

// Overlaps the groups above: the transparent and opaque animations are GIF forms too, and the WebP
// animation is a WebP form. So --compact and --delay can both hold for one form.
bool IsAnimation(ExportForm form) {
  const FormWriter w = FormInfo(form).writer;
  return w == FormWriter::AnimationTransparent || w == FormWriter::AnimationOpaque || w == FormWriter::AnimationWebp;
}

// The options of an animation's timing: each at most once, --delay or --fps, for the animations.
Problem CheckTiming(const CommandDraft& d) {
  for (const char* name : {"--delay", "--fps", "--loop"}) {
    if (d.Count(name) > 1) return std::string(name) + " given twice";
    if (!d.Has(name) || IsAnimation(d.cmd.form)) continue;
    // The sheet's frame list gives each frame's delay; a sheet does not loop.
    const bool pace = std::string_view(name) != "--loop";
    // For sheet-png, --delay and --fps pass here, while --loop goes on to the message, which then
    // ends in a plain " only".
    if (pace && d.cmd.form == ExportForm::SheetPng) continue;
    return std::string(name) + " applies to the animations anim-transparent, anim-opaque and anim-webp" +
           (pace ? " and to sheet-png's frame list only" : " only");
  }
  if (d.Has("--delay") && d.Has("--fps")) return "--delay and --fps both set the pace: give one";
  return {};
}

// Whatever was given beside --thumbnail is refused under the spelling the user typed. --help and
// --version do not get here, because Resolve takes them first.
Problem ResolveThumbnail(CommandDraft& d) {
  for (const CommandDraft::Given& g : d.given) {
    if (g.option->name != "--thumbnail") return g.spelled + " does not apply to --thumbnail";
  }
  // Exactly two, because Input() and Output() index the operands without a check.
  if (d.cmd.operands.size() != 2) return "--thumbnail takes one input sprite and one output file";
  d.cmd.mode = ConverterMode::Thumbnail;
  return {};
}

Problem ResolveInfo(CommandDraft& d) {
  ConverterCommand& cmd = d.cmd;
  if (d.Has("--form") || !cmd.outDir.empty()) return "--info writes nothing: it takes no --form or --out-dir";
  for (const char* name : {"--update", "--max-sheet"}) {
    if (d.Has(name)) return std::string("--info writes nothing: it takes no ") + name;
  }
  // Either source of inputs is enough here; the lists themselves are not opened while parsing.
  if (cmd.operands.empty() && cmd.filesFrom.empty()) return cmd.json ? "--info --json needs an input" : "--info needs an input";
  cmd.mode = ConverterMode::Info;
  return {};
}

// Without --form, the one-file form's output names it by its extension.
Problem FormFromOutput(ConverterCommand& cmd) {
  // Only the INPUT OUTPUT pair has an output name to judge by.
  if (!cmd.outDir.empty() || cmd.operands.size() != 2) return "--form is missing";
  const FormFromName found = FormForOutputName(cmd.operands[1]);
  if (found.form) {
    cmd.form = *found.form;
    return {};
  }
  if (found.extension.empty()) return "--form is missing";
  std::string list;
  // The separator goes before each name but the first, and " or " before the last: a, b and c
  // become "a, b or c".
  for (std::size_t i = 0; i < found.writing.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == found.writing.size() ? " or " : ", ") + found.writing[i];
  }
  if (found.writing.size() > 1) return "an output ending in " + found.extension + " may be any of " + list + ": give --form";
  return "no form writes files ending in " + found.extension + ": give --form (the forms are " + FormNameList() + ")";
}

// The form is settled first, from --form or the output's extension, since the checks after it read
// cmd.form. Then come the rules between options, and last the split between --out-dir and the
// one-file form.
Problem ResolveExport(CommandDraft& d, bool noArguments) {
  ConverterCommand& cmd = d.cmd;
  if (cmd.json) return "--json applies to --info only";
  if (!d.Has("--form")) {
    if (noArguments) return "nothing to do: give --form FORM and the files (see --help)";
    if (Problem p = FormFromOutput(cmd)) return p;
  }
  const ExportFormInfo& form = FormInfo(cmd.form);
  if (d.Has("--frame") && form.scope != FormScope::OneFrame) {
    return "--frame applies to the single-frame forms bmp, gif89a, gif87a and png only";
  }
  const bool scale = d.Has("--scale");
  if (scale && !IsPngForm(cmd.form)) return "--scale applies to the PNG forms only";
  if (cmd.png.opaque && !IsPngForm(cmd.form) && !IsWebpForm(cmd.form)) {
    return "--opaque applies to the PNG and WebP forms only";
  }
  if (cmd.compact && !IsGifForm(cmd.form)) return "--compact applies to the GIF forms only";
  if (d.Has("--max-sheet") && cmd.form != ExportForm::SheetPng) return "--max-sheet applies to the form sheet-png only";
  if (Problem p = CheckTiming(d)) return p;
  if (cmd.nulSeparated && cmd.filesFrom.empty()) return "-0 applies to --files-from only";
  if (!cmd.filesFrom.empty() && cmd.outDir.empty()) return "--files-from needs --out-dir";
  // --out-dir alone decides for Batch, even with a single input; what follows this block concerns
  // the one-file form only.
  if (!cmd.outDir.empty()) {
    if (cmd.operands.empty() && cmd.filesFrom.empty()) return "no input given";
    for (const std::string& operand : cmd.operands) {
      if (operand == "-") return "standard input (-) is one sprite for the one-file form; --out-dir takes files and folders";
    }
    cmd.mode = ConverterMode::Batch;
    return {};
  }
  // With --form given, nothing has counted the operands yet. Input() and Output() rely on this
  // test.
  if (cmd.operands.size() != 2 || cmd.operands[0].empty() || cmd.operands[1].empty()) {
    return "give one input sprite and one output file, or --out-dir DIR and the inputs";
  }
  if (cmd.update && (cmd.operands[0] == "-" || cmd.operands[1] == "-")) {
    return "--update compares the files' times: it takes no - for standard input or output";
  }
  // Standard output can carry one file. Single-frame forms and animations write just one; an
  // animation is asked for apart because its scope is not OneFrame.
  if (cmd.operands[1] == "-" && form.scope != FormScope::OneFrame && !IsAnimation(cmd.form)) {
    return std::string("the form ") + form.name + " writes more than one file: it cannot go to standard output";
  }
  cmd.mode = ConverterMode::OneFile;
  return {};
}

// The mode the options given ask for, once all are read: --help and --version before anything.
Problem Resolve(CommandDraft& d, bool noArguments) {
  // Help and Version return without looking at the other options, so a combination that would be
  // refused elsewhere does not hide the help.
  if (d.Has("--help")) {
    d.cmd.mode = ConverterMode::Help;
  } else if (d.Has("--version")) {
    d.cmd.mode = ConverterMode::Version;
  } else if (d.Has("--thumbnail")) {
    return ResolveThumbnail(d);
  } else if (d.Has("--info")) {
    return ResolveInfo(d);
  } else {
    return ResolveExport(d, noArguments);
  }
  return {};
}

// A line that asks for a thumbnail gets that form's usage below its problem.
std::string HintFor(const std::vector<std::string>& args) {
  // Looks at the raw arguments, since a problem met while reading leaves the draft half filled.
  // After "--" come only operands, so the search stops there.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--thumbnail" || a.starts_with("--thumbnail=")) return ThumbnailUsage();
  }
  return kTryHelp;
}

}  // namespace

std::optional<ConverterCommand> ParseCommand(const std::vector<std::string>& args, UsageError& error) {
  CommandDraft d;
  Problem problem = cli::ReadArguments(
      args, OptionRows(),
      {[&d](std::size_t row, const std::string& spelled, const std::string& value) {
         // `row` counts in OptionRows() but is used on Options(), so both must keep the same
         // order.
         return Give(d, Options()[row], spelled, value);
       },
       [&d](const std::string& operand) { d.cmd.operands.push_back(operand); }});
  // A problem from the reading stands even beside --help, because Resolve is then not reached.
  if (!problem) problem = Resolve(d, args.empty());
  if (problem) {
    error = {*problem, HintFor(args)};
    return std::nullopt;
  }
  // A plain return would copy a member of `d`; the move hands over its strings and lists.
  return std::move(d.cmd);
}

// Exit code 2 tells a wrong command line apart from the 1 of a failed conversion.
int ReportUsageError(const UsageError& error, std::ostream& err) {
  err << "pellmire-export: " << error.problem << '\n' << error.hint << '\n';
  return 2;
}

}  // namespace pellmire::converter
