/*
 * Prepares a Linux process for work that must run on time: thread priority and affinity, locked
 * memory, shallow idle states and the choice of a processor. The functions share no state of their
 * own; what they change lives in the kernel, and results return as values or error texts. The list
 * from allowed_processors can go to pick_least_busy_processor, whose answer plan_processors splits
 * into one processor for the sequences and the rest. Parsing and choosing work on text passed in,
 * apart from the functions that read /proc.
 */
#include "instrument/realtime_scheduling.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace realtime {
namespace {

// Stack that the deepest call chain of the program may use, touched once so that no page
// fault can happen inside a converter sequence. A thread's own fixed-size stack is locked
// whole by mlockall; the main thread's grows on demand, and this is for it.
constexpr std::size_t kPrefaultStackBytes = 512 * 1024;
constexpr std::size_t kPageBytes = 4096;
constexpr rlim_t kBytesPerKib = 1024;
// /proc/stat: user nice system idle iowait irq softirq steal (guest time is within user).
constexpr int kStatFieldsCounted = 8;
constexpr int kIdleField = 3, kIowaitField = 4;
// How long the processors' load is watched before one is chosen.
constexpr auto kLoadSampleTime = std::chrono::milliseconds(100);

std::string error_text(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Kept out of line so that the 512 KiB frame exists only during this call; the pages it touched
// stay mapped after the return. One write per 4096-byte page is enough, 128 in all.
__attribute__((noinline)) void prefault_stack() {
  volatile unsigned char stack[kPrefaultStackBytes];
  for (std::size_t i = 0; i < kPrefaultStackBytes; i += kPageBytes) stack[i] = 0;
  static_cast<void>(stack[0]);  // the volatile read keeps the writes
}

// CAP_IPC_LOCK in the effective set: the memory-lock limit does not apply while it is held.
bool may_lock_beyond_limit() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the capability interface fills two 32-bit words per set, so the array needs both
  // elements; the capability number divided by 32 picks the word and the remainder the bit.
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_IPC_LOCK / 32].effective & (1u << (CAP_IPC_LOCK % 32))) != 0;
}

// Accepts only a whole number, after dropping trailing newlines and blanks: "950000\n" gives
// 950000, while an empty text, a leading blank or trailing letters give false. On false, value may
// already have been overwritten.
bool parse_integer(std::string_view text, std::int64_t& value) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// A file that cannot be opened yields an empty text, which the parsers here turn into "not known"
// or an empty list.
std::string file_text(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string use_fifo_scheduling(pthread_t thread) {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  // The pthread calls return the error number instead of setting errno, so it is this result that
  // is reported.
  const int error = pthread_setschedparam(thread, SCHED_FIFO, &param);
  return error == 0 ? std::string() : error_text("real-time scheduling (SCHED_FIFO)", error);
}

void use_normal_scheduling(pthread_t thread) {
  const sched_param normal{};
  pthread_setschedparam(thread, SCHED_OTHER, &normal);
}

MemoryLock lock_memory() {
  // Once the rights are given up, the memory-lock limit applies to every later allocation
  // (MCL_FUTURE): lift it while that is still allowed. CAP_IPC_LOCK lifts it only while it
  // is held, until the set-up is done; otherwise later allocations stay unlocked rather
  // than failing.
  MemoryLock lock;
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  rlimit limit{};
  // Raising the hard limit normally needs privilege; if that is refused, a soft limit that is
  // already unlimited serves just as well.
  lock.future_too = setrlimit(RLIMIT_MEMLOCK, &unlimited) == 0 ||
                    (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY);
  if (!lock.future_too && may_lock_beyond_limit()) lock.future_too = lock.by_capability = true;
  // Reported where a finite limit still matters: later memory is not locked, or is locked only
  // through the capability. A limit of 8388608 bytes is given as 8192.
  if ((!lock.future_too || lock.by_capability) && getrlimit(RLIMIT_MEMLOCK, &limit) == 0)
    lock.limit_kib = static_cast<std::int64_t>(limit.rlim_cur / kBytesPerKib);
  if (mlockall(lock.future_too ? MCL_CURRENT | MCL_FUTURE : MCL_CURRENT) != 0) {
    lock.error = error_text("locking memory (mlockall)", errno);
    lock.future_too = false;
    return lock;
  }
  // Done after the lock, so that the stack pages brought in here belong to memory that is already
  // locked.
  prefault_stack();
  return lock;
}

void keep_present_memory_locked() {
  // A new mlockall call replaces the earlier flags, so leaving out MCL_FUTURE ends the locking of
  // later mappings without unlocking present ones.
  mlockall(MCL_CURRENT);
}

void unlock_memory() {
  munlockall();
}

// On success the caller owns the descriptor: closing it, or ending the process, withdraws the
// request.
int hold_shallow_idle(std::string& error) {
  const int fd = open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = error_text("shallow idle states (/dev/cpu_dma_latency)", errno);
    return -1;
  }
  // The device takes a binary 32-bit number of microseconds, so the size of this variable matters.
  const std::int32_t latency_us = 0;
  if (write(fd, &latency_us, sizeof latency_us) != static_cast<ssize_t>(sizeof latency_us)) {
    error = error_text("shallow idle states (/dev/cpu_dma_latency)", errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::vector<int> allowed_processors() {
  std::vector<int> processors;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return processors;
}

std::string pin_to_processors(pthread_t thread, const std::vector<int>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Numbers outside the set's range are skipped, since CPU_SET must not index beyond it. If none
  // remain, the kernel rejects the empty set and the error text says so.
  for (const int cpu : processors)
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  const int error = pthread_setaffinity_np(thread, sizeof set, &set);
  return error == 0
             ? std::string()
             : error_text(("pinning to processor " + processor_list_text(processors)).c_str(),
                          error);
}

ProcessorPlan plan_processors(const std::vector<int>& allowed, int program) {
  ProcessorPlan plan;
  const bool known = std::find(allowed.begin(), allowed.end(), program) != allowed.end();
  // With no processor to spare, or an unknown one asked for, program stays -1 and the others keep
  // the whole list. Allowed 0 to 3 with program 3 gives others 0, 1, 2.
  if (allowed.size() < 2 || !known) {
    plan.others = allowed;
    return plan;
  }
  plan.program = program;
  for (const int cpu : allowed)
    if (cpu != program) plan.others.push_back(cpu);
  return plan;
}

std::vector<ProcessorTimes> parse_processor_times(std::string_view proc_stat) {
  std::vector<ProcessorTimes> times;
  std::istringstream lines{std::string(proc_stat)};
  std::string line;
  while (std::getline(lines, line)) {
    // "cpu" alone is the sum of all; "cpuN" one processor.
    if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    ProcessorTimes t;
    fields >> t.processor;
    std::int64_t field[kStatFieldsCounted] = {};
    for (std::int64_t& value : field) fields >> value;
    // A line with fewer than eight counters is dropped whole rather than counted with zeros.
    if (!fields) continue;
    for (const std::int64_t value : field) t.total += value;
    // For counters 100 0 50 800 50 0 0 0 the total is 1000 and busy is 1000 - 800 - 50 = 150.
    t.busy = t.total - field[kIdleField] - field[kIowaitField];
    times.push_back(t);
  }
  return times;
}

int least_busy_processor(const std::vector<int>& allowed, std::string_view before,
                         std::string_view after) {
  if (allowed.empty()) return -1;
  const std::vector<ProcessorTimes> first = parse_processor_times(before);
  const std::vector<ProcessorTimes> second = parse_processor_times(after);
  int best = allowed.back();
  double best_share = 2;  // above any share
  // Runs from the highest processor down and replaces the best only on a strictly smaller share,
  // so equals go to the higher number. This relies on allowed being in increasing order.
  for (auto cpu = allowed.rbegin(); cpu != allowed.rend(); ++cpu) {
    const auto find = [&](const std::vector<ProcessorTimes>& in) -> const ProcessorTimes* {
      for (const ProcessorTimes& t : in)
        if (t.processor == *cpu) return &t;
      return nullptr;
    };
    const ProcessorTimes* a = find(first);
    const ProcessorTimes* b = find(second);
    // Skips a processor missing from either reading, or whose total has not advanced, which also
    // avoids dividing by zero.
    if (a == nullptr || b == nullptr || b->total <= a->total) continue;
    // The counters run since boot, so only differences count: busy 150 to 170 while total goes
    // 1000 to 1100 is a share of 0.2.
    const double share =
        static_cast<double>(b->busy - a->busy) / static_cast<double>(b->total - a->total);
    if (share < best_share) {
      best_share = share;
      best = *cpu;
    }
  }
  return best;
}

int pick_least_busy_processor(const std::vector<int>& allowed) {
  const std::string before = file_text("/proc/stat");
  std::this_thread::sleep_for(kLoadSampleTime);
  return least_busy_processor(allowed, before, file_text("/proc/stat"));
}

std::string processor_list_text(const std::vector<int>& processors) {
  std::string text;
  // Each pass writes one run of consecutive numbers and jumps past it: 0, 2, 3 becomes "0,2-3".
  // Unsorted input is not reordered, so it only yields more pieces.
  for (std::size_t i = 0; i < processors.size();) {
    std::size_t last = i;
    while (last + 1 < processors.size() && processors[last + 1] == processors[last] + 1) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(processors[i]);
    if (last > i) text += '-' + std::to_string(processors[last]);
    i = last + 1;
  }
  return text;
}

Throttling parse_throttling(std::string_view runtime_text, std::string_view period_text) {
  Throttling throttling;
  // Both texts must parse; after a failure the numbers mean nothing and known is what callers must
  // test.
  throttling.known = parse_integer(runtime_text, throttling.runtime_us) &&
                     parse_integer(period_text, throttling.period_us);
  return throttling;
}

Throttling read_throttling() {
  return parse_throttling(file_text("/proc/sys/kernel/sched_rt_runtime_us"),
                          file_text("/proc/sys/kernel/sched_rt_period_us"));
}

}  // namespace realtime
