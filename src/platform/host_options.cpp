/*
 * Turns the argument list into one HostOptions, then settles what the user left open. The
 * arguments are first split into options and operands by a table, each value is converted by its
 * own small parser, and combinations are judged only after the last option has been read, so their
 * order on the command line does not matter. Bad input leaves as an OptionError, so a HostOptions
 * that is returned has passed the checks. The display has to be chosen before the speed, because
 * the default speed depends on it.
 */
#include "platform/host_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/command_line.h"

namespace {

// The limit itself is allowed: 1000000 passes, 1000001 is refused.
constexpr double kMaxSpeedFactor = 1e6;

// Must throw on every path: the parsers below end in a call to it with no return statement after
// it.
[[noreturn]] void fail(const std::string& message) {
  throw OptionError{message};
}

// Only the exact lower-case words match; an empty value or "Window" falls through to the error.
DisplayMode parse_display(const std::string& value) {
  if (value == "window") return DisplayMode::window;
  if (value == "terminal") return DisplayMode::terminal;
  if (value == "headless") return DisplayMode::headless;
  fail("--display takes window, terminal or headless, not '" + value + "'");
}

InstrumentKind parse_instrument(const std::string& value) {
  if (value == "sim") return InstrumentKind::sim;
  if (value == "ports") return InstrumentKind::ports;
  fail("--instrument takes sim or ports, not '" + value + "'");
}

// "fast", "realtime", "realtime:F" (the wall clock times F) or "F" (the paced demo).
SpeedSetting parse_speed(const std::string& value) {
  // "fast" and a bare "1" both give true and 1. Only the third value, set at the end for a bare
  // factor, tells them apart, and the journal's wording of the speed relies on it.
  if (value == "fast") return {true, 1};
  if (value == "realtime") return {false, 1};
  constexpr std::string_view wall_clock_prefix = "realtime:";
  const bool wall_clock = value.starts_with(wall_clock_prefix);
  // Leaves the digits alone: "realtime:2.5" and "2.5" both become "2.5", and "realtime:" becomes
  // empty, which is refused below. The view points into value and copies nothing.
  const std::string_view number =
      std::string_view(value).substr(wall_clock ? wall_clock_prefix.size() : 0);
  double factor = 0;
  const char* end = number.data() + number.size();
  // from_chars stops at the first character it cannot use, so "2x" reads as 2 and only stop != end
  // catches it. It also accepts "inf" and "nan"; a NaN would slip past both range comparisons,
  // hence isfinite.
  const auto [stop, error] = std::from_chars(number.data(), end, factor);
  if (number.empty() || error != std::errc{} || stop != end || !std::isfinite(factor) ||
      factor <= 0 || factor > kMaxSpeedFactor)
    fail(
        "--speed takes fast, realtime, realtime:FACTOR or a factor above 0 (2 = twice the "
        "instrument's pace), not '" +
        value + "'");
  // "realtime:2" ends here as {false, 2}, while "2" goes on to {true, 2, true}. "realtime:1"
  // equals plain "realtime".
  if (wall_clock) return {false, factor};
  return {true, factor, true};
}

std::uint64_t parse_seed(const std::string& value) {
  std::uint64_t seed = 0;
  const char* end = value.data() + value.size();
  // For an unsigned type from_chars takes no minus sign, so "-1" is an error and does not wrap
  // round; 18446744073709551616 is reported as out of range.
  const auto [stop, error] = std::from_chars(value.data(), end, seed);
  if (value.empty() || error != std::errc{} || stop != end)
    fail("--seed takes a whole number from 0 to 18446744073709551615, not '" + value + "'");
  return seed;
}

int parse_cpu(const std::string& value) {
  int cpu = -1;
  const char* end = value.data() + value.size();
  // Here a minus sign is read, so "-1" parses and needs the cpu < 0 test. Whether the machine has
  // such a processor is not checked at this point.
  const auto [stop, error] = std::from_chars(value.data(), end, cpu);
  if (value.empty() || error != std::errc{} || stop != end || cpu < 0)
    fail("--cpu takes a processor number from 0, not '" + value + "'");
  return cpu;
}

// Used when --check-host comes without a number.
constexpr double kDefaultCheckSeconds = 60;
constexpr double kMaxCheckSeconds = 86400;

// Reports failure by its result and does not throw. seconds may have been changed even then ("5x"
// leaves 5 in it), so use it only after true.
bool parse_seconds(const std::string& value, double& seconds) {
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, seconds);
  return !value.empty() && error == std::errc{} && stop == end && std::isfinite(seconds) &&
         seconds > 0 && seconds <= kMaxCheckSeconds;
}

double parse_check_seconds(const std::string& value) {
  double seconds = 0;
  if (!parse_seconds(value, seconds))
    fail("--check-host takes a number of seconds above 0 (at most a day), not '" + value + "'");
  return seconds;
}

}  // namespace

// Works in two passes over the options: the first only looks for --check-host, which decides
// whether an operand is allowed, and the second converts the values.
HostOptions parse_host_options(const std::vector<std::string>& args) {
  // The last field says whether the option takes a value. check-host has false because its seconds
  // are optional and are picked up from the operands. A name added here also needs a branch in the
  // chain below, or it is accepted without effect.
  static constexpr OptionEntry kOptionTable[] = {
      {"display", 0, true},     {"keys", 0, true},
      {"screenshot", 0, true},  {"screen-log", 0, true},
      {"instrument", 0, true},  {"speed", 0, true},
      {"bench", 0, true},       {"seed", 0, true},
      {"trace", 0, true},       {"realtime-priority", 0, false},
      {"cpu", 0, true},         {"zero-field", 0, false},
      {"help", 'h', false},     {"version", 'V', false},
      {"check-host", 0, false},
  };
  CommandLine line;
  try {
    line = read_command_line(kOptionTable, args, Operands::anywhere);
  } catch (const CommandLineError& e) {
    // Rethrown as OptionError, so the caller has one type to catch for every command-line error.
    fail(e.message);
  }
  HostOptions options;
  // --check-host takes its seconds as the one argument that is no option, when given.
  bool check_host = false;
  for (const GivenOption& given : line.options)
    check_host = check_host || given.name == "check-host";
  if (check_host) {
    // The default goes in first and an operand replaces it: no operand gives 60, "5" gives 5, and
    // "5 6" fails naming the 6.
    options.check_host_s = kDefaultCheckSeconds;
    if (!line.operands.empty()) options.check_host_s = parse_check_seconds(line.operands.front());
    if (line.operands.size() > 1) fail("unexpected argument '" + line.operands[1] + "'");
  } else if (!line.operands.empty()) {
    fail("unexpected argument '" + line.operands.front() + "'");
  }

  // Only noted during the loop, since --instrument may still follow --speed.
  bool sim_only_option = false;
  for (const auto& option : line.options) {
    const auto& [name, given_value] = option;
    const std::string value = given_value.value_or("");
    // A lambda takes the option, not its bindings (clang 14 cannot capture those).
    const auto path = [&value, &option] {
      // An empty name cannot be let through: an empty bench_path already means the default bench.
      if (value.empty()) fail("--" + std::string(option.name) + " needs a file name");
      return value;
    };
    // Each branch simply assigns, so a later value replaces an earlier one. The branch for
    // check-host is empty because its seconds were stored above.
    if (name == "display") {
      options.display = parse_display(value);
    } else if (name == "keys") {
      options.keys_path = path();
    } else if (name == "screenshot") {
      options.screenshot_path = path();
    } else if (name == "screen-log") {
      options.screen_log_path = path();
    } else if (name == "instrument") {
      options.instrument = parse_instrument(value);
    } else if (name == "speed") {
      options.speed = parse_speed(value);
      sim_only_option = true;
    } else if (name == "bench") {
      options.bench_path = path();
      sim_only_option = true;
    } else if (name == "seed") {
      options.seed = parse_seed(value);
      sim_only_option = true;
    } else if (name == "trace") {
      options.trace_path = path();
    } else if (name == "realtime-priority") {
      options.realtime_priority = true;
    } else if (name == "cpu") {
      options.cpu = parse_cpu(value);
    } else if (name == "zero-field") {
      options.zero_field = true;
    } else if (name == "check-host") {
    } else if (name == "help") {
      options.help = true;
    } else if (name == "version") {
      options.version = true;
    }
  }
  // Giving the option is enough, whatever its value: even "--speed realtime" is refused with
  // ports.
  if (sim_only_option && options.instrument == InstrumentKind::ports)
    fail(
        "--speed, --bench and --seed apply to the simulated instrument, not to --instrument ports");
  // Tests whether a processor was given, not its number, so "--cpu 0" counts too. "--cpu 2" alone
  // fails, as the instrument defaults to sim; adding --realtime-priority makes it valid.
  if (options.cpu && options.instrument == InstrumentKind::sim && !options.realtime_priority &&
      !options.check_host_s)
    fail("--cpu applies to --instrument ports, --check-host or with --realtime-priority");
  return options;
}

// An explicit choice is returned without consulting the probe, so it may name a display the host
// lacks. The terminal needs both ends: with stdout piped and no window the result is headless.
DisplayMode choose_display(const HostOptions& options, const DisplayProbe& probe) {
  if (options.display) return *options.display;
  if (probe.window_available) return DisplayMode::window;
  if (probe.stdin_is_tty && probe.stdout_is_tty) return DisplayMode::terminal;
  return DisplayMode::headless;
}

// Pass the display already chosen, not the option. The defaults equal what "fast" and "realtime"
// parse to.
SpeedSetting choose_speed(const HostOptions& options, DisplayMode display) {
  if (options.speed) return *options.speed;
  return display == DisplayMode::headless ? SpeedSetting{true, 1} : SpeedSetting{false, 1};
}

// Printed as it stands, with its own final newline. Keep it in step with the option table and with
// the defaults and limits above.
std::string host_usage() {
  return R"(Usage: vsm [options]
Control program of the vibrating sample magnetometer. It reads VSM.INI from the current
directory and writes the Collection files there. vsm runs the program in a controller
process that it watches: however the controller ends (a crash, kill -9, the out-of-memory
killer), both field DACs are set to 0.

Options:
  --display window|terminal|headless
                       where the screen is shown (default: a window when a display is
                       available, else the terminal when run in one, else headless)
  --keys FILE          the operator's keys, typed before any key from the keyboard
  --screenshot FILE    write the screen as PNG when the program ends
  --screen-log FILE    append the text screen each time the program waits for an answer
  --instrument sim|ports
                       the simulated instrument (default) or the I/O card's real ports
  --speed fast|FACTOR|realtime|realtime:FACTOR
                       simulated time: fast jumps to the next event; FACTOR (the demo) runs
                       the same simulated time, held between converter sequences to FACTOR
                       times the instrument's pace, so a busy host slows it and changes no
                       number; realtime follows the wall clock (realtime:FACTOR that many
                       times as fast), where pacer periods can be lost as on the real card
                       (default: realtime, fast when headless)
  --bench FILE         the samples on the simulated bench (default: the built-in bench)
  --seed N             seed of the simulated noise (default: the bench file's, else 1)
  --trace FILE         write every port access with its time (gzip when FILE ends in .gz,
                       zstd when it ends in .zst)
  --realtime-priority  simulated instrument in realtime: FIFO priority, a processor of its
                       own and locked memory, as with real ports (where they are the default)
  --cpu N              the processor the converter sequences get to themselves (default:
                       the least busy one at start)
  --zero-field         only load 0 into the fine and the main DAC, read the field and
                       print it (after a power failure, or when vsm itself was killed)
  --check-host [SECONDS]
                       without the card: whether this PC keeps the instrument's time, a
                       virtual 800 Hz pacer set up as --instrument ports would be (default
                       60 s); exit 0 when fit for measurement
  -h, --help           show this text
  -V, --version        show the program's version and the git revision it was built from
  --                   ends the options

Exit status:
  0  after "F" (or --zero-field done, or --check-host fit)
  1  after a file error or other failure (or --check-host not fit; --help or --version
     not written included)
  2  a bad command line, key file or bench file, or no display, terminal or key file to
     run with
  3  stopped from outside: window closed, Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, terminal lost,
     keys run out headless, a signal that killed the controller (kill -9 included), or a
     controller killed for not stopping
  4  the controller crashed: SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, or an exit it did
     not announce
  5  a key file's run could not keep the card's time: one converter sequence lost pacer
     periods in 12 attempts in a row (see vsm --check-host)
  6  another program has the I/O card (--instrument ports)
After 3, 4 and 5 both field DACs are at 0.
)";
}
