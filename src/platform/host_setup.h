#pragma once
// What the host prepares on its main thread for the controller and the guardian, the exit
// statuses it ends with, and its messages on stderr.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pacer_watch.h"
#include "core/sample_journal.h"
#include "instrument/port_io.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_time.h"
#include "platform/card_lock.h"
#include "platform/host_options.h"
#include "platform/key_script.h"
#include "platform/output_file.h"
#include "platform/progress_title.h"
#include "platform/trace_file.h"

class SharedCard;

inline constexpr int kStatusFailure = 1;
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusStopped = 3;
inline constexpr std::uint64_t kDefaultSeed = 1;
inline constexpr double kSecondsPerNs = 1e-9;

// "vsm: <message>" on stderr.
void report(const std::string& message);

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
  // Where a compressed trace publishes its whole bytes to the guardian.
  TraceWholeBytes* trace_whole_bytes = nullptr;
  OutputFile screen_log;               // open when logging
  CardLock card_lock;                  // --instrument ports: taken before the ports
  std::unique_ptr<PortIo> real_ports;  // --instrument ports, opened first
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
