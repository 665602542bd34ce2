/*
 * Turns the wrapper's command line into CardOptions. The shared command line reader splits the
 * card's own options from the program to run; the loop then converts and checks each value, and
 * the last checks concern the program's arguments. Every mistake leaves as a CardOptionError whose
 * message can be shown to the user. When an option is repeated, the later value replaces the
 * earlier one.
 */
#include "card_options.h"

#include <charconv>
#include <cmath>

#include "platform/command_line.h"

namespace trapped_card {
namespace {

constexpr double kMaxSpeed = 100;

}  // namespace

CardOptions parse_card_options(const std::vector<std::string>& args) {
  // Each entry gives the long name, the short letter or 0, and whether a value must follow.
  static constexpr OptionEntry kOptionTable[] = {
      {"bench", 0, true}, {"seed", 0, true},    {"speed", 0, true},      {"trace", 0, true},
      {"refuse-ioperm"},  {"help", 'h', false}, {"version", 'V', false},
  };
  CommandLine line;
  try {
    // The program's own options follow its name: the first argument that is no option of
    // the card's ends them, as "--" does.
    line = read_command_line(kOptionTable, args, Operands::end_the_options);
  } catch (const CommandLineError& e) {
    // Rethrown as the card's own type, so a caller has one kind of error to catch.
    throw CardOptionError{e.message};
  }
  CardOptions options;
  options.command = std::move(line.operands);
  for (const auto& [name, value] : line.options) {
    // Catches "--bench=", where a value is present but has no characters. Options that take none
    // have no value here and pass.
    if (value && value->empty()) throw CardOptionError{"--" + std::string(name) + " needs a value"};
    const std::string text = value.value_or("");
    if (name == "bench") {
      options.bench_path = text;
    } else if (name == "trace") {
      options.trace_path = text;
    } else if (name == "refuse-ioperm") {
      options.refuse_ioperm = true;
    } else if (name == "seed") {
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
      // from_chars stops at the first character it cannot use, so "12x" is caught by the end test;
      // a minus sign fails at once because seed is unsigned.
      if (error != std::errc{} || end != text.data() + text.size())
        throw CardOptionError{"--seed takes a whole number, not '" + text + "'"};
      options.seed = seed;
    } else if (name == "speed") {
      double factor = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
      // from_chars also reads "inf" and "nan". NaN would slip through both comparisons, since each
      // is false for it, so isfinite has to refuse it.
      if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(factor) ||
          factor <= 0 || factor > kMaxSpeed)
        throw CardOptionError{"--speed takes a factor above 0 and at most 100, not '" + text + "'"};
      options.speed = factor;
    } else if (name == "help") {
      options.help = true;
    } else if (name == "version") {
      options.version = true;
    }
  }
  // Help and version need no program, so they return before the checks on the command. A bad value
  // elsewhere among the card's options has already thrown by now.
  if (options.help || options.version) return options;
  if (options.command.empty()) throw CardOptionError{"the program to run goes after --"};
  // Looks at every argument of the command, in both spellings: the name alone with its value
  // following, and the name joined to its value by "=".
  for (const std::string& arg : options.command)
    if (arg == "--screen-log" || arg.starts_with("--screen-log="))
      throw CardOptionError{
          "the card's operator reads the screen log itself: leave out --screen-log"};
  return options;
}

std::string card_usage() {
  return R"(Usage: trapped-card [options] -- vsm --instrument ports [vsm options]
Runs a program with the trapped card: its ioperm and iopl succeed without touching the
kernel, every in/out instruction it executes faults and is answered by one simulated
instrument on the wall clock, shared by all the processes of the program. No access
reaches a real port. The card's operator reads the program's screen log and mounts the
samples it asks for.

  --bench FILE     the samples on the simulated bench (default: the built-in demo bench)
  --seed N         seed of the simulated noise (default: the bench file's, else 1)
  --speed FACTOR   the card's time runs FACTOR times the wall clock (default 1); the
                   program's own pauses stay on the time of day, and only at 1 can the
                   program's check of its pacer periods hold
  --trace FILE     every access the card answered, in the format of vsm --trace
  --refuse-ioperm  ioperm and iopl fail with EPERM, as without the right to the ports
  -h, --help       show this text
  -V, --version    show the version and the git revision it was built from
  --               ends the card's options (the program's name ends them too)

Exit status: the program's, or 128 + the signal that ended it; 1 when the card could not
be set up or --help or --version could not be written; 2 for a bad command line or bench
file.
)";
}

}  // namespace trapped_card
