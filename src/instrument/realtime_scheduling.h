#pragma once
// What keeps a converter sequence on time on a Linux host, where interrupts cannot be
// masked from user space: real-time FIFO scheduling of the thread that runs the sequences,
// all memory locked with the stack prefaulted so that no page fault happens inside a
// sequence, and that thread alone on one processor. Each step answers an empty text when it
// was done, or why it could not be (no permission, a container that refuses it). Also the
// kernel's real-time throttling, which takes the processor from a FIFO thread that never
// sleeps for part of every period.
#include <pthread.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace realtime {

// The highest FIFO priority for thread.
std::string use_fifo_scheduling(pthread_t thread);
// Back to normal time-sharing.
void use_normal_scheduling(pthread_t thread);

// Lifts the memory-lock limit where allowed, locks all present memory of the process and
// touches the calling thread's stack down to the depth the program may use. Memory mapped
// later is locked too (MCL_FUTURE) only where the limit was lifted: under a fixed limit,
// once root is given up every allocation beyond it would fail.
struct MemoryLock {
  std::string error;           // empty: locked
  bool future_too = false;     // later allocations are locked as well
  bool by_capability = false;  // future_too only through CAP_IPC_LOCK, beyond the limit
  std::int64_t limit_kib = 0;  // the limit that stood, when future_too is false
};
MemoryLock lock_memory();
// Keeps what is locked now and stops locking later allocations: before CAP_IPC_LOCK is given
// up, under a limit of locked memory that allocations beyond it would then fail against.
void keep_present_memory_locked();
void unlock_memory();

// Asks the kernel to keep every processor out of idle states that take longer than 0 us to
// leave (PM QoS, /dev/cpu_dma_latency), for as long as the descriptor answered is open: a
// sleep that ends on a processor in a deep idle state (or a virtual processor the host has
// descheduled) wakes late by far more than the pacer can allow. -1 with error saying why.
int hold_shallow_idle(std::string& error);

// The processors the calling thread may run on, in increasing order.
std::vector<int> allowed_processors();
// Restricts thread to the given processors.
std::string pin_to_processors(pthread_t thread, const std::vector<int>& processors);

// Which processor the sequences get to themselves and which the rest (window, other
// threads) keep; program -1 when there is only one processor to run on, or when the one
// asked for is not among the allowed.
struct ProcessorPlan {
  int program = -1;
  std::vector<int> others;
};
ProcessorPlan plan_processors(const std::vector<int>& allowed, int program);

// The time each processor has spent busy and in all, from /proc/stat ("cpuN user nice
// system idle iowait irq softirq steal ..."; idle and iowait are not busy).
struct ProcessorTimes {
  int processor = -1;
  std::int64_t busy = 0, total = 0;
};
std::vector<ProcessorTimes> parse_processor_times(std::string_view proc_stat);
// The allowed processor that was busy for the smallest share of the time between the two
// readings of /proc/stat; of equals the highest (the lowest ones take most of the system's
// housekeeping). The highest allowed when the readings say nothing; -1 when none is allowed.
int least_busy_processor(const std::vector<int>& allowed, std::string_view before,
                         std::string_view after);
// The same, from two readings of /proc/stat a moment apart.
int pick_least_busy_processor(const std::vector<int>& allowed);
// "0-3,6" for the processors 0, 1, 2, 3 and 6.
std::string processor_list_text(const std::vector<int>& processors);

// /proc/sys/kernel/sched_rt_runtime_us and sched_rt_period_us: FIFO threads may run for
// runtime_us in every period_us; -1 is no limit.
struct Throttling {
  bool known = false;  // both settings could be read
  std::int64_t runtime_us = -1;
  std::int64_t period_us = 0;
  bool on() const { return known && runtime_us >= 0 && runtime_us < period_us; }
};
// From the two files' texts; not known when either is not a number.
Throttling parse_throttling(std::string_view runtime_text, std::string_view period_text);
Throttling read_throttling();

}  // namespace realtime
