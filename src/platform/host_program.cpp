#include "platform/host_program.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "core/context.h"
#include "core/program_exit.h"
#include "core/program_version.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/png_writer.h"
#include "display/screen.h"
#include "instrument/port_trace.h"
#include "instrument/real_ports.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/bench_operator.h"
#include "instrument/sim/shared_card.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/card_lock.h"
#include "platform/command_line.h"
#include "platform/guardian.h"
#include "platform/guardian_trace.h"
#include "platform/host_keyboard.h"
#include "platform/host_options.h"
#include "platform/journal_instrument.h"
#include "platform/key_queue.h"
#include "platform/key_script.h"
#include "platform/operator_keyboard.h"
#include "platform/output_file.h"
#include "platform/privileges.h"
#include "platform/progress_output.h"
#include "platform/realtime_setup.h"
#include "platform/run_guard.h"
#include "platform/screen_log.h"
#include "platform/sequence_safe_point.h"
#include "platform/start_notes.h"
#include "platform/stop_request.h"
#include "platform/stoppable_clock.h"
#include "platform/system_clock.h"
#include "platform/terminal_front_end.h"
#include "platform/trace_file.h"
#include "platform/window_front_end.h"
#include "platform/zero_field_command.h"
#include "runcontrol/run_sequence.h"

namespace {

constexpr int kStatusFailure = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusStopped = 3;
constexpr std::uint64_t kDefaultSeed = 1;
constexpr double kSecondsPerNs = 1e-9;

void report(const std::string& message) {
  std::cerr << "vsm: " << message << '\n';
}

// What the program's thread needs, prepared and checked on the main thread.
struct HostSetup {
  HostOptions options;
  DisplayMode display = DisplayMode::headless;
  SpeedSetting speed;
  std::vector<ScriptKey> keys;
  BenchConfig bench;
  std::uint64_t seed = kDefaultSeed;
  InstrumentDescription instrument;  // for the measurement journal
  // Journal writes that failed during the run (it went on): for the console at its end.
  std::vector<std::string> journal_failures;
  std::vector<std::string> exit_notes;  // the run's own, said after the screen is given back
  TraceFile trace;                      // open when tracing
  OutputFile screen_log;                // open when logging
  CardLock card_lock;                   // --instrument ports: taken before the ports
  std::unique_ptr<PortIo> real_ports;   // --instrument ports, opened first
  // Realtime simulation: how long before an edge the simulator's waits spin.
  std::int64_t spin_window_ns = SimTime::default_spin_window_ns;
  // What the pacer saw of its edges over the run, and the sequences it repeated.
  bool ran = false;
  PacerWatch pacer_watch;
  float repeated_sequences = 0;
  ProgressTitle progress;           // the run's progress line, for the front-end's title
  bool progress_to_stderr = false;  // headless with stderr a terminal
  // The simulated card and its time, in memory shared with the guardian.
  SharedCard* shared_card = nullptr;
};

// A trace or screen log that can no longer be written stops the run at the end of the
// sequence under way (once: the zeroing that follows goes on without the trace).
std::function<void()> trace_check(const HostSetup& setup) {
  return [&setup, reported = false]() mutable {
    if (reported || !setup.trace.is_open() || setup.trace.good()) return;
    reported = true;
    throw std::runtime_error("writing the trace file " + setup.options.trace_path + " failed");
  };
}

void whole_program(Context& ctx) {
  start_up(ctx);
  run_program(ctx);
}

// The run over an instrument and its clock: the port trace, the safe points for a stop
// request, the screen log, and the guard that zeroes the DACs however the run ends.
RunOutcome run_over(HostSetup& setup, Screen& screen, Keyboard& keyboard, PortIo& instrument,
                    Clock& clock, std::function<double()> now_s) {
  std::optional<TracingPorts> tracing;
  PortIo* ports = &instrument;
  // Writing a file between two pacer waits of the real ports could cost a period.
  const bool hold_sequences =
      setup.options.instrument == InstrumentKind::ports || setup.trace.compressed();
  if (setup.trace.is_open())
    ports = &tracing.emplace(instrument, setup.trace.stream(), std::move(now_s), hold_sequences);
  std::optional<ScreenLogKeyboard> logging;
  Keyboard* keys = &keyboard;
  if (setup.screen_log.is_open())
    keys = &logging.emplace(keyboard, screen, setup.screen_log.stream(),
                            setup.options.screen_log_path);
  RunState state;
  state.journal_session.instrument = setup.instrument;
  const double time_factor = setup.speed.fast ? 1 : setup.speed.realtime_factor;
  ProgressWatch progress(state, screen, clock, time_factor,
                         progress_publisher(setup.progress, setup.progress_to_stderr));
  ProgressKeyboard progress_keys(*keys, progress);
  StoppableClock stoppable_clock(clock, [&progress] { progress.pause(); });
  Context ctx{state,         *ports,          screen,
              progress_keys, stoppable_clock, sequence_safe_point(trace_check(setup))};
  const RunOutcome outcome = run_guarded(ctx, whole_program);
  setup.journal_failures = state.journal_session.failures;
  setup.exit_notes = state.exit_notes;
  setup.ran = true;
  setup.pacer_watch = state.pacer_watch;
  setup.repeated_sequences = state.repeated_sequences;
  return outcome;
}

SimTime simulated_time(const SpeedSetting& speed) {
  return speed.fast ? SimTime() : SimTime::realtime(speed.realtime_factor);
}

RunOutcome run_simulated(HostSetup& setup, Screen& screen, Keyboard& keyboard) {
  SimTime& time = setup.shared_card->time();
  time.set_spin_window_ns(setup.spin_window_ns);
  SimulatedInstrument instrument(time, setup.shared_card->card(), setup.bench);
  BenchOperator bench_operator(instrument);
  SimClock clock(time);
  if (setup.display != DisplayMode::headless) clock.set_bell_callback(ring_terminal_bell);
  OperatorKeyboard operator_keyboard(
      keyboard, screen,
      [&](const std::string& prompt, const std::string& key) {
        bench_operator.key_taken(prompt, key);
      },
      [&](const std::string& prompt, const std::string& line) {
        bench_operator.line_entered(prompt, line);
      });
  return run_over(setup, screen, operator_keyboard, instrument, clock,
                  [&time] { return static_cast<double>(time.now_ns()) * kSecondsPerNs; });
}

// The ports were opened before the controller was forked, while root could: the port
// permission passes to the child and to every thread it starts, the program's among them.
RunOutcome run_on_real_ports(HostSetup& setup, Screen& screen, Keyboard& keyboard) {
  SystemClock clock;
  const TimeOfDayStamps stamps(clock);
  return run_over(setup, screen, keyboard, *setup.real_ports, clock,
                  [&stamps] { return stamps.now_s(); });
}

RunOutcome run_program_thread(HostSetup& setup, Screen& screen, KeyQueue& live) {
  try {
    HostKeyboard keyboard(std::move(setup.keys),
                          setup.display == DisplayMode::headless ? nullptr : &live);
    return setup.options.instrument == InstrumentKind::sim
               ? run_simulated(setup, screen, keyboard)
               : run_on_real_ports(setup, screen, keyboard);
  } catch (const std::exception& e) {
    return {kStatusFailure, e.what()};
  } catch (const FileError& e) {
    return {kStatusFailure, named_file_error(e)};
  }
}

bool open_output(OutputFile& out, const std::string& path, const char* what) {
  if (path.empty()) return true;
  if (out.open(path)) return true;
  report("cannot create the " + std::string(what) + " " + path + ": " + std::strerror(errno));
  return false;
}

// Where the screen is shown, checked before anything is opened; false (after a message)
// when the run cannot start.
bool check_display(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const bool stdin_tty = isatty(STDIN_FILENO) != 0, stdout_tty = isatty(STDOUT_FILENO) != 0;
  DisplayProbe probe{false, stdin_tty, stdout_tty};
  if (!options.display || *options.display == DisplayMode::window)
    probe.window_available = init_window_video();
  setup.display = choose_display(options, probe);
  if (setup.display == DisplayMode::window && !probe.window_available) {
    report("--display window: no display to open a window on (DISPLAY or WAYLAND_DISPLAY)");
    return false;
  }
  if (setup.display == DisplayMode::terminal && !(stdin_tty && stdout_tty)) {
    report("--display terminal needs a terminal on stdin and stdout");
    return false;
  }
  if (!options.display && setup.display == DisplayMode::headless && options.keys_path.empty()) {
    report(no_display_message());
    return false;
  }
  setup.speed = choose_speed(options, setup.display);
  if (options.instrument == InstrumentKind::sim && setup.display != DisplayMode::headless)
    if (const auto note = speed_note(setup.speed)) report(*note);
  setup.progress_to_stderr = setup.display == DisplayMode::headless && isatty(STDERR_FILENO) != 0;
  return true;
}

// Every file the command line names, read or created with the rights the program runs with
// from now on; false (after a message) when one cannot be.
// The simulated bench, read before the controller is forked: the shared card is built from
// it. Throws FileError.
void read_bench(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const std::string bench_text = options.bench_path.empty() ? std::string(default_bench_text)
                                                            : read_bench_text(options.bench_path);
  setup.bench = options.bench_path.empty() ? default_bench()
                                           : parse_bench_text(bench_text, options.bench_path);
  setup.seed = options.seed.value_or(setup.bench.seed.value_or(kDefaultSeed));
  setup.instrument =
      simulated_instrument_description(options.bench_path, bench_text, setup.seed, setup.speed);
}

bool open_files(HostSetup& setup) {
  const HostOptions& options = setup.options;
  if (!options.keys_path.empty()) setup.keys = load_key_script(options.keys_path);
  if (!options.trace_path.empty() && !setup.trace.open(options.trace_path)) {
    report("cannot create the trace file " + options.trace_path + ": " + std::strerror(errno));
    return false;
  }
  return open_output(setup.screen_log, options.screen_log_path, "screen log");
}

// open_files, with its errors reported: the status to end with, or 0 to go on.
int open_files_reported(HostSetup& setup) {
  try {
    return open_files(setup) ? 0 : kStatusUsage;
  } catch (const KeyScriptError& e) {
    report(e.message);
  } catch (const FileError& e) {  // the bench file
    report(named_file_error(e));
  }
  return kStatusUsage;
}

std::unique_ptr<FrontEnd> open_front_end(DisplayMode display, const Screen& screen, KeyQueue& live,
                                         const ProgressTitle& progress) {
  if (display == DisplayMode::window)
    return std::make_unique<WindowFrontEnd>(screen, live, progress);
  if (display == DisplayMode::terminal)
    return std::make_unique<TerminalFrontEnd>(screen, live, progress);
  return nullptr;
}

// The controller: the whole program, on its own thread beside the front-end; the
// privileged set-up it still needs (scheduling), then root given up, then its files.
ControllerEnd run_controller(HostSetup& setup) {
  const HostOptions& options = setup.options;
  const bool real_ports = options.instrument == InstrumentKind::ports;
  std::string error;
  const bool realtime_simulation = !real_ports && options.realtime_priority && !setup.speed.fast;
  // The pacer's timing means something where the instrument's clock is the wall clock.
  const bool wall_clock_pacer = real_ports || !setup.speed.fast;

  Screen screen(Font::builtin());
  KeyQueue live;
  RunOutcome outcome;
  std::atomic<bool> done{false};
  std::promise<bool> go;
  // The program's thread waits for the files and the front-end; it is first put on time
  // (before the window opens, so the window's own threads keep off its processor).
  std::thread program_thread([&, started = go.get_future()]() mutable {
    if (started.get()) outcome = run_program_thread(setup, screen, live);
    done.store(true);
  });
  const auto abandon = [&](int status) {
    go.set_value(false);
    program_thread.join();
    return status;
  };
  if (real_ports || realtime_simulation) {
    const RealtimeSetup realtime =
        set_up_realtime(program_thread.native_handle(), RealtimeSteps{}, options.cpu, real_ports);
    setup.spin_window_ns = realtime.spin_window_ns;
    for (const std::string& note : realtime.notes) report(note);
  }
  if ((real_ports || options.realtime_priority) && !drop_privileges(error)) {
    report(error);
    return {abandon(kStatusFailure), true};
  }
  if (const int status = open_files_reported(setup); status != 0) return {abandon(status), true};

  std::unique_ptr<FrontEnd> front_end;
  try {
    front_end = open_front_end(setup.display, screen, live, setup.progress);
  } catch (const std::exception& e) {
    report(e.what());
    return {abandon(kStatusFailure), true};
  }

  install_stop_signal_handlers();
  go.set_value(true);
  if (front_end) front_end->run(done);
  program_thread.join();
  front_end.reset();  // the terminal is itself again before any message
  if (setup.ran) {
    // Fast simulated time keeps every period by construction: its figures say nothing.
    if (wall_clock_pacer)
      for (const std::string& line : pacer_timing_report(setup.pacer_watch)) report(line);
    report(repeated_sequences_text(setup.repeated_sequences));
  }

  if (!setup.options.screenshot_path.empty()) {
    try {
      write_png(screen, setup.options.screenshot_path);
    } catch (const FileError& e) {
      report(named_file_error(e));
      if (outcome.status == 0) outcome.status = kStatusFailure;
    }
  }
  if (setup.trace.is_open() && !setup.trace.close()) {
    report("writing the trace file failed");
    if (outcome.status == 0) outcome.status = kStatusFailure;
  }
  // A journal that lost Samples is a failure of the run, though their records are stored.
  for (const std::string& note : setup.exit_notes) report(note);
  for (const std::string& failure : setup.journal_failures) report(failure);
  if (!setup.journal_failures.empty() && outcome.status == 0) outcome.status = kStatusFailure;
  if (outcome.status == kStatusStopped)
    report(stop_requested() ? "stopped; both field DACs were set to 0"
                            : "no keys left for the program; both field DACs were set to 0");
  else if (outcome.status != 0 && !outcome.message.empty())
    report(outcome.message);
  return {outcome.status, outcome.dacs_at_zero};
}

// The guardian's own way to the card, made before the controller is forked: a
// SimulatedInstrument over the shared card (its bench, vibrator and pick-up unused), or
// the real ports the guardian opened; its clock; its trace.
struct GuardianCard {
  std::optional<SharedCard> shared;
  std::optional<SimulatedInstrument> instrument;
  std::optional<SimClock> sim_clock;
  SystemClock system_clock;
  std::optional<TimeOfDayStamps> stamps;  // taken before the fork
  std::optional<GuardianTrace> trace;
  PortIo* ports = nullptr;
  Clock* clock = nullptr;
};

void open_guardian_card(HostSetup& setup, GuardianCard& card) {
  std::function<double()> now_s;
  if (setup.options.instrument == InstrumentKind::sim) {
    card.shared.emplace(setup.bench, setup.seed, simulated_time(setup.speed));
    SimTime& time = card.shared->time();
    card.ports = &card.instrument.emplace(time, card.shared->card(), setup.bench);
    card.clock = &card.sim_clock.emplace(time);
    now_s = [&time] { return static_cast<double>(time.now_ns()) * kSecondsPerNs; };
    setup.shared_card = &*card.shared;
  } else {
    card.ports = setup.real_ports.get();
    card.clock = &card.system_clock;
    const TimeOfDayStamps& stamps = card.stamps.emplace(card.system_clock);
    now_s = [&stamps] { return stamps.now_s(); };
  }
  if (!setup.options.trace_path.empty())
    card.trace.emplace(*card.ports, setup.options.trace_path, std::move(now_s));
}

// The guardian's wait for a controller asked to stop, in wall time: the instrument's time
// over the simulation's speed.
double stop_grace_s(const HostSetup& setup) {
  if (setup.options.instrument == InstrumentKind::ports || !setup.speed.fast)
    return std::max(kStopGraceMinimumS,
                    kStopGraceInstrumentS / (setup.options.instrument == InstrumentKind::ports
                                                 ? 1.0
                                                 : setup.speed.realtime_factor));
  return kStopGraceMinimumS;
}

// The card's lock, before its ports are opened: 0, or the status to end with after a
// message.
int take_card_lock(CardLock& lock) {
  std::string message;
  bool in_use = false;
  if (lock.take(card_lock_path(), message, in_use)) return 0;
  report(message);
  return in_use ? kStatusCardInUse : kStatusFailure;
}

// vsm --zero-field: the ports (or the bench) first, then root given up.
int zero_field(HostSetup& setup) {
  const HostOptions& options = setup.options;
  std::string error;
  std::unique_ptr<PortIo> ports;
  CardLock card_lock;
  if (options.instrument == InstrumentKind::ports) {
    if (const int status = take_card_lock(card_lock); status != 0) return status;
    ports = open_real_ports(error);
    if (!ports) {
      report("cannot reach the I/O card: " + error);
      return kStatusFailure;
    }
  }
  if (!drop_privileges(error)) {
    report(error);
    return kStatusFailure;
  }
  try {
    if (options.instrument == InstrumentKind::sim) read_bench(setup);
  } catch (const FileError& e) {
    report(named_file_error(e));
    return kStatusUsage;
  }
  return run_zero_field_command(options, ports.get(), setup.bench, setup.seed);
}

}  // namespace

int run_host_program(int argc, char** argv) {
  HostSetup setup;
  try {
    setup.options = parse_host_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionError& e) {
    std::cerr << command_line_error_text("vsm", e.message) << '\n';
    return kStatusUsage;
  }
  if (setup.options.help || setup.options.version) {
    std::string reason;
    if (write_standard_output(
            setup.options.help ? host_usage() : program_version_text("vsm") + '\n', reason))
      return 0;
    report("standard output: " + reason);
    return kStatusFailure;
  }
  if (setup.options.zero_field) return zero_field(setup);
  const HostOptions& options = setup.options;
  const bool real_ports = options.instrument == InstrumentKind::ports;
  std::string error;
  // The simulated instrument needs no right of root unless it is to keep the scheduling.
  if (!real_ports && !options.realtime_priority && !drop_privileges(error)) {
    report(error);
    return kStatusFailure;
  }
  if (!check_display(setup)) return kStatusUsage;
  // What needs root comes first: the ports (their permission passes to the program's
  // thread), then the scheduling and locked memory; then root is given up and only then is
  // any file opened.
  if (real_ports) {
    if (const int status = take_card_lock(setup.card_lock); status != 0) return status;
    setup.real_ports = open_real_ports(error);
    if (!setup.real_ports) {
      report("cannot reach the I/O card: " + error);
      return kStatusFailure;
    }
  }
  // The guardian's card, then the controller forked: it does the rest (see run_controller).
  if (options.instrument == InstrumentKind::sim) {
    try {
      read_bench(setup);
    } catch (const FileError& e) {
      report(named_file_error(e));
      return kStatusUsage;
    }
  }
  Screen guardian_screen(Font::builtin());
  GuardianCard card;
  try {
    open_guardian_card(setup, card);
    Guardian guardian(*card.ports, card.trace ? &*card.trace : nullptr, *card.clock,
                      guardian_screen);
    // Where root was kept for the controller's set-up, the guardian gives it up too.
    const PrivilegeDrop root_drop = plan_privilege_drop();
    if (root_drop.error.empty()) guardian.give_up_root_after_fork(&root_drop);
    guardian.set_stop_grace_s(stop_grace_s(setup));
    return guardian.supervise([&] { return run_controller(setup); });
  } catch (const std::exception& e) {
    report(e.what());
    return kStatusFailure;
  }
}
