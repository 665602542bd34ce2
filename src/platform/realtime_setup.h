#pragma once
// Keeping the converter sequences on time (real ports, and the simulated instrument in
// realtime mode with --realtime-priority): the program's thread under FIFO scheduling on a
// processor of its own (the least busy allowed one, or the one asked for), the window's
// thread on the others, all memory locked. Each step is tried on its own and the run goes
// on without what was refused; one line tells what was granted and what was refused, one
// more the kernel's real-time throttling when it is on. How late the pacer's edges were
// seen, as the pacer itself measured them (real ports and realtime simulation), is told at
// the end of the run.
#include <pthread.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pacer_watch.h"
#include "instrument/realtime_scheduling.h"
#include "instrument/sim/sim_time.h"

struct RealtimeSteps {
  bool fifo = true;
  bool lock_memory = true;
  bool pin = true;
  bool shallow_idle = true;
};

// Under FIFO with real-time throttling on, the simulator's wait for a rise of the pacer
// output sleeps until this long before it: at 800 Hz about 150 us of each 1.25 ms period,
// enough idle time that throttling (which stops a FIFO thread that runs for more than
// sched_rt_runtime_us of each sched_rt_period_us) never strikes, while a wake-up up to 1 ms
// late still comes before the fall that the pacer wait returns at. Otherwise the waits keep
// SimTime's default and spin.
inline constexpr std::int64_t kFifoSpinWindowNs = 450'000;

struct RealtimeSetup {
  bool fifo = false;
  bool memory_locked = false;
  bool memory_by_capability = false;  // later allocations locked only while CAP_IPC_LOCK is held
  int idle_latency_fd = -1;           // held open while the processors keep out of deep idle
  int program_processor = -1;         // -1: not pinned
  std::vector<int> other_processors;  // where the calling thread went, when pinned
  std::vector<int> all_processors;    // where the calling thread may run at the start
  realtime::Throttling throttling;
  std::int64_t spin_window_ns = SimTime::default_spin_window_ns;  // for SimTime
  std::vector<std::string> notes;                                 // for stderr, one line each
};

// Called on the thread that runs the front end (the window), with program_thread created
// and not yet at work: threads that the caller starts afterwards stay off the program's
// processor too.
// processor: the one the program is pinned to (--cpu); none: the least busy allowed one.
// The pacer's waits sleep for most of every period, so neither real-time throttling nor
// the kernel's fair server has cause to stop the FIFO thread.
RealtimeSetup set_up_realtime(pthread_t program_thread, const RealtimeSteps& steps,
                              std::optional<int> processor = std::nullopt);
// Gives back the locked memory and the calling thread's processors (the program thread's
// settings end with it).
void undo_realtime(const RealtimeSetup& setup);

// "2.5 us (0.2 %)": a lateness and its share of the acquisition's 1.25 ms pacer period.
std::string lateness_text(std::int64_t lateness_ns);
// The end-of-run report of the pacer's own watch: for each kind of sequence (acquisition,
// field reading, DAC load) how many falls the waits saw and how late, against its own
// period and budget, and the sequences over budget; then the periods lost. Nothing when no
// wait ran.
std::vector<std::string> pacer_timing_report(const PacerWatch& watch);
// "2 converter sequence(s) repeated after lost pacer periods (1) or over their timing
// budget (1)": the run's repeats, and the broken sequences by cause.
std::string repeated_sequences_text(float repeated_sequences, const PacerWatch& watch);
