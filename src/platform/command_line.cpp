#include "platform/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/printable_text.h"

namespace {

// getopt_long returns a letter for an option that has one, and this plus its index in the
// table for a long-only one.
constexpr int kLongOnlyBase = 256;

std::string long_form(const OptionEntry& entry) {
  return std::string("--") + entry.name;
}

// What getopt_long refused, from the argument it stopped at: an unknown name, or a prefix
// that fits more than one.
std::string unknown_long_option(std::span<const OptionEntry> entries, std::string written) {
  written.resize(std::min(written.find('='), written.size()));
  const std::string_view prefix = std::string_view(written).substr(2);
  std::string fits;
  int count = 0;
  for (const OptionEntry& entry : entries)
    if (std::string_view(entry.name).starts_with(prefix)) {
      fits += (count++ == 0 ? "" : " or ") + long_form(entry);
    }
  if (count > 1) return "option '" + written + "' is ambiguous: " + fits;
  return "unknown option '" + written + "'";
}

}  // namespace

CommandLine read_command_line(std::span<const OptionEntry> entries,
                              const std::vector<std::string>& args, Operands operands) {
  // getopt_long permutes the argument vector it is given: it gets a copy.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back("program");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // ':' first: a missing value is told apart from an unknown option. '-' keeps the
  // operands in place among the options (whatever POSIXLY_CORRECT says); '+' stops at the
  // first one.
  std::string letters = operands == Operands::anywhere ? "-:" : "+:";
  std::vector<option> table;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const OptionEntry& entry = entries[i];
    if (entry.letter != 0) {
      letters += entry.letter;
      if (entry.takes_value) letters += ':';
    }
    table.push_back({entry.name, entry.takes_value ? required_argument : no_argument, nullptr,
                     entry.letter != 0 ? entry.letter : kLongOnlyBase + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  const auto entry_of = [&](int code) -> std::optional<std::size_t> {
    if (code >= kLongOnlyBase) return static_cast<std::size_t>(code - kLongOnlyBase);
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (code != 0 && entries[i].letter == code) return i;
    return std::nullopt;
  };

  CommandLine line;
  const int argc = static_cast<int>(argv.size() - 1);
  optind = 0;  // glibc: start afresh, as for a new program
  opterr = 0;  // the errors are worded here
  for (;;) {
    const int code = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr);
    if (code == -1) break;
    if (code == 1) {
      line.operands.emplace_back(optarg);
      continue;
    }
    if (code == ':') {
      throw CommandLineError{long_form(entries[*entry_of(optopt)]) + " needs a value"};
    }
    if (code == '?') {
      const std::string written = argv[optind - 1];
      if (optopt == 0) throw CommandLineError{unknown_long_option(entries, written)};
      const std::optional<std::size_t> known = entry_of(optopt);
      // A known option refused is a long one given a value it does not take.
      if (known && written.starts_with("--"))
        throw CommandLineError{long_form(entries[*known]) + " takes no value"};
      throw CommandLineError{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
    }
    const OptionEntry& entry = entries[*entry_of(code)];
    GivenOption given{entry.name, std::nullopt};
    if (entry.takes_value) given.value = optarg;
    line.options.push_back(std::move(given));
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

std::string command_line_error_text(std::string_view program, std::string_view message) {
  std::string text(program);
  text += ": ";
  text += printable_text(message);  // it quotes the command line
  text += " (see ";
  text += program;
  text += " --help)";
  return text;
}

bool write_standard_output(const std::string& text, std::string& reason) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return true;
  reason = std::strerror(errno != 0 ? errno : EIO);
  return false;
}
