/*
 * Turns the argument strings into a PackCommand in two steps. The reader calls back for each
 * option and operand, and the callbacks fill a PackDraft; Resolve then judges the draft as a whole
 * and turns its operands into the command's output and inputs. Resolve runs only when the first
 * step found no problem, and a problem from either step becomes the caller's message.
 */
#include "pack/pack_command_line.h"

#include <ostream>

#include "pack/pack_options.h"

namespace pellmire::pack {

namespace {

using Problem = std::optional<std::string>;

Problem Resolve(PackDraft& d, bool noArguments) {
  // Looked for before the operands are checked, so `--help` alone succeeds, and it wins over
  // --version.
  if (d.Has("--help")) {
    d.cmd.mode = PackMode::Help;
    return {};
  }
  if (d.Has("--version")) {
    d.cmd.mode = PackMode::Version;
    return {};
  }
  if (noArguments) return "nothing to do: give OUTPUT.spr and the inputs (see --help)";
  if (d.operands.size() < 2) return "give the OUTPUT.spr to write and at least one INPUT";
  for (std::size_t i = 0; i < d.operands.size(); ++i) {
    const std::string& operand = d.operands[i];
    if (operand.empty()) return i == 0 ? "OUTPUT is an empty name" : "an INPUT is an empty name";
    if (i == 0) continue;
    if (operand == "-") return "- is not an INPUT: inputs are files and folders (OUTPUT - is standard output)";
    // frames runs parallel to operands, so the same index finds this INPUT's list; slot 0 is
    // OUTPUT's.
    d.cmd.inputs.push_back({operand, d.frames[i]});
  }
  d.cmd.output = d.operands[0];
  d.cmd.mode = PackMode::Pack;
  return {};
}

}  // namespace

std::optional<PackCommand> ParsePackCommand(const std::vector<std::string>& args, std::string& problem) {
  PackDraft d;
  const std::span<const PackOption> options = PackOptions();
  Problem p = cli::ReadArguments(args, PackOptionRows(),
                                 {[&](std::size_t row, const std::string&, const std::string& value) -> Problem {
                                    // Recorded for each option, since one with no apply function
                                    // leaves no other trace for Resolve to find.
                                    d.given.push_back(&options[row]);
                                    return options[row].apply != nullptr ? options[row].apply(d, value) : std::nullopt;
                                  },
                                  [&](const std::string& operand) {
                                    d.operands.push_back(operand);
                                    // Opens an empty slot for this operand, which a --frames after
                                    // it fills through frames.back().
                                    d.frames.emplace_back();
                                  }});
  if (!p) p = Resolve(d, args.empty());
  if (p) {
    problem = *p;
    return std::nullopt;
  }
  return std::move(d.cmd);
}

int ReportPackUsageError(const std::string& problem, std::ostream& err) {
  err << "pellmire-pack: " << problem << '\n' << kPackTryHelp << '\n';
  return 2;
}

}  // namespace pellmire::pack
