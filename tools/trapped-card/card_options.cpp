/*
 * Turns the wrapper's arguments into a CardOptions in one pass from left to right, stopping at
 * "--", after which everything belongs to the program to run. Bad input leaves by way of fail, so
 * a caller gets either checked options or a CardOptionError. Checks on the command itself wait
 * until the pass is over.
 */
#include "card_options.h"

#include <charconv>
#include <cmath>

namespace trapped_card {
namespace {

// The refusal message for --speed spells this limit out as 100, so change both together.
constexpr double kMaxSpeed = 100;

// CardOptionError does not derive from std::exception, so a handler for that type will not catch
// it.
[[noreturn]] void fail(const std::string& message) {
  throw CardOptionError{message + " (see trapped-card --help)"};
}

}  // namespace

CardOptions parse_card_options(const std::vector<std::string>& args) {
  CardOptions options;
  std::size_t i = 0;
  const auto value_of = [&](const std::string& name) {
    // An empty value is refused as well, since an empty bench_path already means the demo bench.
    if (i + 1 >= args.size() || args[i + 1].empty()) fail(name + " needs a value");
    // Moves the shared index onto the value, so the loop's own increment then steps past it.
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--") {
      // With "--seed 5 -- vsm", i is 2 here and the command starts at index 3. A later "--" stays
      // in the command.
      options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--bench") {
      options.bench_path = value_of(name);
    } else if (name == "--trace") {
      options.trace_path = value_of(name);
    } else if (name == "--refuse-ioperm") {
      options.refuse_ioperm = true;
    } else if (name == "--seed") {
      const std::string text = value_of(name);
      std::uint64_t seed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
      // from_chars stops at the first character it cannot use, so "12x" is caught by the end
      // check, while "-1" and numbers beyond 64 bits set the error.
      if (error != std::errc{} || end != text.data() + text.size())
        fail("--seed takes a whole number, not '" + text + "'");
      options.seed = seed;
    } else if (name == "--speed") {
      const std::string text = value_of(name);
      double speed = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
      // from_chars also accepts "nan", which would pass both range comparisons; isfinite is what
      // stops it.
      if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(speed) ||
          speed <= 0 || speed > kMaxSpeed)
        fail("--speed takes a factor above 0 and at most 100, not '" + text + "'");
      options.speed = speed;
    } else {
      fail("unknown option '" + name + "'");
    }
  }
  // Help needs no program after it, so it returns before the command checks.
  if (options.help) return options;
  if (options.command.empty()) fail("the program to run goes after --");
  for (const std::string& arg : options.command)
    if (arg == "--screen-log" || arg.starts_with("--screen-log="))
      fail("the card's operator reads the screen log itself: leave out --screen-log");
  return options;
}

// Written by hand apart from the parser: a new option needs its line here too.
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
                   program's own pauses stay on the time of day
  --trace FILE     every access the card answered, in the format of vsm --trace
  --refuse-ioperm  ioperm and iopl fail with EPERM, as without the right to the ports
  --help           show this text

Exit status: the program's, or 128 + the signal that ended it; 2 for a bad command line.
)";
}

}  // namespace trapped_card
