#include "cli/gnu_arguments.h"

namespace pellmire::cli {

namespace {

struct Reading {
  const std::vector<std::string>& args;
  std::span<const OptionRow> rows;
  const ArgumentSink& sink;

  // The row of "--name" (without "=value"), or of -x.
  std::optional<std::size_t> Long(std::string_view name) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].HasLongName() && rows[i].name == name) return i;
    }
    return std::nullopt;
  }
  std::optional<std::size_t> Short(char letter) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].shortName != 0 && rows[i].shortName == letter) return i;
    }
    return std::nullopt;
  }

  // "--name", "--name=value" or "--name value"; `i` moves past a value taken from the next argument.
  Problem ReadLong(std::size_t& i) const {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto row = Long(name);
    if (!row) return "unknown option " + name;
    const OptionRow& option = rows[*row];
    if (equals != std::string::npos) {
      if (!option.TakesValue()) return "option " + name + " takes no value";
      return sink.option(*row, name, arg.substr(equals + 1));
    }
    if (!option.TakesValue()) return sink.option(*row, name, "");
    if (i + 1 >= args.size()) return name + " needs a value";
    return sink.option(*row, name, args[++i]);
  }

  // "-x", flags together ("-q0"), and a letter that takes a value followed by it ("-j8") or by
  // the next argument ("-j 8").
  Problem ReadShort(std::size_t& i) const {
    const std::string& arg = args[i];
    // Every letter up to the one that takes a value must be an option, or the whole is unknown.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const auto row = Short(arg[k]);
      if (!row) return "unknown option " + arg;
      if (rows[*row].TakesValue()) break;
    }
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const std::size_t row = *Short(arg[k]);
      const std::string spelled = std::string("-") + arg[k];
      if (!rows[row].TakesValue()) {
        if (Problem p = sink.option(row, spelled, "")) return p;
        continue;
      }
      if (k + 1 < arg.size()) return sink.option(row, spelled, arg.substr(k + 1));
      if (i + 1 >= args.size()) return spelled + " needs a value";
      return sink.option(row, spelled, args[++i]);
    }
    return {};
  }
};

}  // namespace

Problem ReadArguments(const std::vector<std::string>& args, std::span<const OptionRow> rows, const ArgumentSink& sink) {
  const Reading reading{args, rows, sink};
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a == "-" || a.empty() || a[0] != '-') {
      sink.operand(a);
    } else if (a == "--") {
      options = false;
    } else if (Problem p = a[1] == '-' ? reading.ReadLong(i) : reading.ReadShort(i)) {
      return p;
    }
  }
  return {};
}

std::string OptionNames(const OptionRow& row) {
  std::string names;
  if (row.shortName != 0 && row.HasLongName()) {
    names += '-';
    names += row.shortName;
    names += ", ";
  }
  names += row.name;
  if (row.TakesValue()) {
    names += ' ';
    names += row.value;
  }
  return names;
}

}  // namespace pellmire::cli
