// Pacer timing of the simulated instrument in realtime mode (simulated time = wall clock):
// whole moment acquisitions (measure_moment, 4368 pacer periods of 1.25 ms each) with the
// SDL window open and repainting about 60 times a second, under each of a few scheduling
// settings. For every setting it prints how late the program's pacer waits saw their
// falling edges (median, 99.9 % and maximum, in us and as a share of the 1.25 ms period),
// as the pacer's own watch measures them, the periods lost and the acquisitions repeated.
//
// A program of its own rather than a Google Benchmark: each setting needs the window on the
// main thread, the acquisitions on a thread that is rescheduled from outside, and what is
// measured is a distribution over thousands of edges, not the time of an iteration.
//
//   vsm_realtime_bench [--acquisitions N] [--settings NAME,...] [--spin-window-us N]
//                      [--no-window]
//
// Settings: plain (normal scheduling), pinned, fifo, full (FIFO, memory locked, pinned),
// full+rival (full, with a busy normal-priority thread on the program's processor, which
// only real-time throttling lets run), full+spin (full, but the simulator's waits spin
// through whole half periods as they do time-shared, so throttling finds a thread that
// never sleeps). Default: plain,full. Each setting's waits spin for the window the program
// would use (1 ms time-shared, 100 us under FIFO) unless --spin-window-us says otherwise.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/drive_tables.h"
#include "instrument/moment_readout.h"
#include "instrument/pacer.h"
#include "instrument/realtime_scheduling.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/key_queue.h"
#include "platform/realtime_setup.h"
#include "platform/stop_request.h"
#include "platform/window_front_end.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kDefaultAcquisitions = 5;
constexpr auto kRepaintInterval = std::chrono::milliseconds(16);
constexpr std::uint64_t kSeed = 1;
constexpr double kMedian = 0.5;
constexpr double kNearlyAll = 0.999;

struct Setting {
  const char* name;
  RealtimeSteps steps;
  bool rival;
  bool spin;  // keep the time-shared spin window under FIFO too
};
constexpr Setting kSettings[] = {
    {"plain", {false, false, false, false}, false, false},
    {"pinned", {false, false, true, false}, false, false},
    {"fifo", {true, false, false, false}, false, false},
    {"full", {true, true, true}, false, false},
    {"full+rival", {true, true, true}, true, false},
    {"full+spin", {true, true, true}, false, true},
};

struct Options {
  int acquisitions = kDefaultAcquisitions;
  std::vector<const Setting*> settings;
  std::int64_t spin_window_ns = -1;  // -1: as the program chooses
  bool window = true;
};

class NoOperator : public Keyboard {
 public:
  std::string wait_key(KeyWait) override { return "\r"; }
  std::string look_key() override { return {}; }
};

const Setting* find_setting(const std::string& name) {
  for (const Setting& setting : kSettings)
    if (name == setting.name) return &setting;
  return nullptr;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  std::string settings = "plain,full";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--acquisitions" && i + 1 < argc) {
      options.acquisitions = std::atoi(argv[++i]);
    } else if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (arg == "--spin-window-us" && i + 1 < argc) {
      options.spin_window_ns = std::atoll(argv[++i]) * 1000;
    } else if (arg == "--no-window") {
      options.window = false;
    } else {
      return std::nullopt;
    }
  }
  std::stringstream names(settings);
  for (std::string name; std::getline(names, name, ',');) {
    const Setting* setting = find_setting(name);
    if (setting == nullptr) return std::nullopt;
    options.settings.push_back(setting);
  }
  if (options.acquisitions < 1 || options.settings.empty()) return std::nullopt;
  return options;
}

std::string first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The figures of one setting.
struct Outcome {
  std::vector<std::string> notes;
  std::string permitted;
  int acquisitions = 0;
  double acquisition_s = 0;  // wall time of the slowest measure_moment
  std::int64_t spin_window_ns = 0;
  std::int64_t falls = 0, lost = 0, repeated = 0;
  std::int64_t median_ns = 0, nearly_all_ns = 0, max_ns = 0;
  std::string load_after;
};

// The program's side: the simulated instrument in realtime at factor 1 with the calibrator
// on the arm, and whole acquisitions one after another.
void acquire(int acquisitions, Screen& screen, std::atomic<int>& under_way, Outcome& outcome) {
  SimTime time = SimTime::realtime(1);
  time.set_spin_window_ns(outcome.spin_window_ns);
  SimulatedInstrument instrument(time, default_bench(), kSeed);
  SimClock clock(time, 0, "01-01-2000");
  NoOperator keys;
  RunState state;
  Context ctx{state, instrument, screen, keys, clock};
  init_io_card(instrument);
  fill_drive_tables(state);
  instrument.mount_calibrator();
  for (int i = 1; i <= acquisitions && !stop_requested(); ++i) {
    under_way.store(i);
    const auto start = SteadyClock::now();
    measure_moment(ctx);
    const std::chrono::duration<double> took = SteadyClock::now() - start;
    outcome.acquisition_s = std::max(outcome.acquisition_s, took.count());
    outcome.acquisitions = i;
  }
  const PacerWatch& watch = state.pacer_watch;
  outcome.falls = watch.waits();
  outcome.lost = watch.lost_periods();
  outcome.repeated = std::llround(state.repeated_sequences);
  outcome.median_ns = watch.lateness_quantile_ns(kMedian);
  outcome.nearly_all_ns = watch.lateness_quantile_ns(kNearlyAll);
  outcome.max_ns = watch.max_lateness_ns();
}

// Changes the screen about 60 times a second, so the window repaints the whole frame.
void paint(Screen& screen, const std::atomic<int>& under_way, int acquisitions,
           const std::atomic<bool>& done) {
  const auto start = SteadyClock::now();
  while (!done.load()) {
    const std::chrono::duration<double> t = SteadyClock::now() - start;
    char text[80];
    std::snprintf(text, sizeof text, "acquisition %d of %d, %7.2f s", under_way.load(),
                  acquisitions, t.count());
    screen.locate(1, 1);
    screen.print(text);
    screen.line(0, 40, t.count() * 100, 40);
    std::this_thread::sleep_for(kRepaintInterval);
  }
}

// A normal-priority thread that never sleeps, on the program's processor: under FIFO it
// runs only when throttling stops the program.
void rival(const std::atomic<bool>& done) {
  volatile std::uint64_t spins = 0;
  while (!done.load(std::memory_order_relaxed)) spins = spins + 1;
}

// The window opens after the scheduling is set, as in the program, so that its own
// threads keep off the program's processor.
Outcome run_setting(const Setting& setting, const Options& options, Screen& screen,
                    bool with_window) {
  Outcome outcome;
  std::atomic<int> under_way{0};
  std::atomic<bool> done{false};
  std::promise<void> go;
  std::thread program([&, started = go.get_future()]() mutable {
    started.wait();
    acquire(options.acquisitions, screen, under_way, outcome);
    done.store(true);
  });
  const RealtimeSetup setup = set_up_realtime(program.native_handle(), setting.steps);
  outcome.notes = setup.notes;
  outcome.spin_window_ns = options.spin_window_ns >= 0 ? options.spin_window_ns
                           : setting.spin              ? SimTime::default_spin_window_ns
                                                       : setup.spin_window_ns;
  std::vector<std::string> permitted;
  if (setup.fifo) permitted.emplace_back("FIFO");
  if (setup.memory_locked) permitted.emplace_back("mlock");
  if (setup.program_processor >= 0)
    permitted.push_back("cpu " + std::to_string(setup.program_processor));
  for (const std::string& step : permitted)
    outcome.permitted += (outcome.permitted.empty() ? "" : ", ") + step;
  if (outcome.permitted.empty()) outcome.permitted = "-";

  KeyQueue keys;
  const ProgressTitle no_progress;
  std::unique_ptr<WindowFrontEnd> window;
  if (with_window) {
    try {
      window = std::make_unique<WindowFrontEnd>(screen, keys, no_progress);
    } catch (const std::exception& e) {
      outcome.notes.push_back(std::string("no window: ") + e.what());
    }
  }
  std::thread painter(paint, std::ref(screen), std::cref(under_way), options.acquisitions,
                      std::cref(done));
  std::optional<std::thread> rival_thread;
  if (setting.rival && setup.program_processor >= 0) {
    rival_thread.emplace(rival, std::cref(done));
    const std::string error =
        realtime::pin_to_processors(rival_thread->native_handle(), {setup.program_processor});
    outcome.notes.push_back(error.empty() ? "a busy normal-priority thread shares processor " +
                                                std::to_string(setup.program_processor)
                                          : "the rival thread could not be pinned: " + error);
  }
  go.set_value();
  if (window) window->run(done);
  program.join();
  painter.join();
  if (rival_thread) rival_thread->join();
  window.reset();
  undo_realtime(setup);

  outcome.load_after = first_line("/proc/loadavg");
  return outcome;
}

void print_outcome(const Setting& setting, const Outcome& o) {
  std::cout << "\nsetting " << setting.name << " (" << o.permitted << ")\n";
  for (const std::string& note : o.notes) std::cout << "  " << note << '\n';
  std::printf(
      "  %d acquisitions, the slowest %.3f s of wall time; waits spin the last %.0f us; "
      "load after: %s\n",
      o.acquisitions, o.acquisition_s, static_cast<double>(o.spin_window_ns) / 1e3,
      o.load_after.c_str());
  std::cout << "  falls seen " << o.falls << ", lateness median " << lateness_text(o.median_ns)
            << ", 99.9 % " << lateness_text(o.nearly_all_ns) << ", max " << lateness_text(o.max_ns)
            << '\n';
  std::printf("  lost periods %lld, acquisitions repeated %lld\n", static_cast<long long>(o.lost),
              static_cast<long long>(o.repeated));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse_options(argc, argv);
  if (!parsed) {
    std::cerr << "usage: vsm_realtime_bench [--acquisitions N] [--settings NAME,...] "
                 "[--spin-window-us N] [--no-window]\n"
                 "  settings: plain, pinned, fifo, full, full+rival, full+spin\n";
    return 2;
  }
  const Options& options = *parsed;
  const Font& font = Font::builtin();
  Screen screen(font);
  screen.enter_graphics_mode();
  bool with_window = false;
  std::string window_note = "no window (--no-window)";
  if (options.window) {
    std::string why_not;
    with_window = init_window_video(why_not);
    if (with_window) {
      window_note = "SDL window open, repainting every 16 ms";
    } else if (!why_not.empty()) {
      window_note = why_not + ": running without it";
    } else {
      window_note = "no display to open the window on: running without it";
    }
  }
  const realtime::Throttling throttling = realtime::read_throttling();
  std::cout << "realtime pacer timing: " << options.acquisitions
            << " whole acquisitions per setting, 4368 periods of 1.25 ms each\n"
            << "  " << window_note << "\n  processors "
            << realtime::processor_list_text(realtime::allowed_processors())
            << "; sched_rt_runtime_us "
            << (throttling.known ? std::to_string(throttling.runtime_us) : "unknown")
            << " of sched_rt_period_us "
            << (throttling.known ? std::to_string(throttling.period_us) : "unknown")
            << "; load before: " << first_line("/proc/loadavg") << '\n';

  std::vector<Outcome> outcomes;
  for (const Setting* setting : options.settings) {
    outcomes.push_back(run_setting(*setting, options, screen, with_window));
    print_outcome(*setting, outcomes.back());
  }

  std::cout << "\n| setting | permitted | acquisitions | falls | median | 99.9 % | max | lost "
               "| repeated |\n|---|---|---|---|---|---|---|---|---|\n";
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& o = outcomes[i];
    std::cout << "| " << options.settings[i]->name << " | " << o.permitted << " | "
              << o.acquisitions << " | " << o.falls << " | " << lateness_text(o.median_ns) << " | "
              << lateness_text(o.nearly_all_ns) << " | " << lateness_text(o.max_ns) << " | "
              << o.lost << " | " << o.repeated << " |\n";
  }
  return 0;
}
