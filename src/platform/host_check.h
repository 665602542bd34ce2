#pragma once
// vsm --check-host: whether this PC can keep the instrument's time, measured without the
// card. The processor and the scheduling are set up as for --instrument ports (the same
// code), and a virtual 800 Hz pacer runs for the time asked: the pacer's own wait, its port
// polls replaced by clock reads of where the timer's output would be. It tells how late the
// sleeps woke and the edges were seen, the periods lost, the acquisitions that would have
// broken their timing budget, what set-up was granted, a verdict and the hints that apply.
#include <optional>
#include <string>
#include <vector>

#include "core/pacer_watch.h"

// Runs the check for seconds on the processor asked for (none: the least busy, as vsm
// does) and writes its report to stdout. 0 when the host is fit for measurement, 1 when not.
int run_host_check(double seconds, std::optional<int> processor);

// What the verdict is drawn from, and what the hints are chosen by.
struct HostCheckFigures {
  long long periods = 0;
  long long lost_periods = 0;
  long long acquisitions = 0;
  long long acquisitions_over_budget = 0;
  bool fifo = false;
  bool memory_locked = false;
  bool throttling_on = false;
  bool fair_server_kernel = false;  // a kernel from 6.12 on
  int processor = -1;               // the check's: pinned, or the only one allowed; else -1
  bool pinned = false;              // a processor of its own
  bool processor_isolated = false;  // isolcpus or nohz_full names it
  std::string governor;             // of the processor; empty: unknown
  double others_busy_share = 0;     // of the processor's time, other work than the check's
  std::vector<int> smt_siblings;
  double siblings_busy_share = 0;  // the busiest sibling's
  std::string port_access_error;   // empty: ioperm was granted
  bool ioperm_missing = false;     // ENOSYS
};

bool host_fit(const HostCheckFigures& figures);

// The virtual pacer itself, on the calling thread (its scheduling as the caller set it):
// acquisitions of 4368 periods at 800 Hz for seconds, each wait the pacer's own with its
// port polls replaced by clock reads; sleeping, or spinning as the waits did before they
// slept.
struct VirtualPacerRun {
  PacerWatch watch;
  LatenessFigures wake_ups;  // of the sleeps
  long long acquisitions = 0;
  long long acquisitions_over_budget = 0;
  double thread_cpu_s = 0;  // processor time the thread used
};
void run_virtual_pacer(double seconds, bool sleeping, VirtualPacerRun& run);
// The verdict line, then one hint a line.
std::vector<std::string> host_verdict(const HostCheckFigures& figures);
