#pragma once
// The command line of the host program. Only the host reads it: the program itself takes
// its settings from VSM.INI alone.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class DisplayMode { window, terminal, headless };
enum class InstrumentKind { sim, ports };

// How simulated time runs: jumping to the next event, or following the wall clock
// (factor 1) or a multiple of it.
struct SpeedSetting {
  bool fast = false;
  double realtime_factor = 1;
  bool operator==(const SpeedSetting&) const = default;
};

struct HostOptions {
  std::optional<DisplayMode> display;  // none: chosen from what the host offers
  std::string keys_path;
  std::string screenshot_path;
  std::string screen_log_path;
  InstrumentKind instrument = InstrumentKind::sim;
  std::optional<SpeedSetting> speed;  // none: realtime on screen, fast headless
  std::string bench_path;             // empty: the default bench
  std::optional<std::uint64_t> seed;  // none: the bench file's seed, else 1
  std::string trace_path;
  // The simulated instrument in realtime takes the real ports' hardening (FIFO priority, a
  // processor of its own, locked memory); real ports always try it.
  bool realtime_priority = false;
  std::optional<int> cpu;  // the program's processor; none: the least busy one
  bool help = false;
  bool version = false;
  bool zero_field = false;             // --zero-field: zero both DACs, read the field, end
  std::optional<double> check_host_s;  // --check-host [SECONDS]: time the host, end
};

// A bad option or value; the host prints it as every program words a command-line error
// and ends with status 2.
struct OptionError {
  std::string message;
};

// args without the program name. Throws OptionError.
HostOptions parse_host_options(const std::vector<std::string>& args);

// What the host offers when no --display is given.
struct DisplayProbe {
  bool window_available = false;  // a display server answered
  bool stdin_is_tty = false;
  bool stdout_is_tty = false;
};
DisplayMode choose_display(const HostOptions& options, const DisplayProbe& probe);
SpeedSetting choose_speed(const HostOptions& options, DisplayMode display);

std::string host_usage();
