/*
 * Measures whether this host can keep the pacer's timing, without touching the card. A thread is
 * created, held until its scheduling is set, then made to run the pacer's wait against a square
 * wave computed from the clock. Processor counters read before and after that run are turned into
 * shares of other work. The figures gathered in one struct then decide the verdict, the hints and
 * the exit status, so all three agree.
 */
#include "platform/host_check.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "core/pacer_watch.h"
#include "instrument/monotonic_sleep.h"
#include "instrument/pacer.h"
#include "instrument/pacer_wait.h"
#include "instrument/real_ports.h"
#include "platform/realtime_setup.h"
#include "platform/system_clock.h"

namespace {

// The acquisition's pacer: divisor 1492, 4368 periods.
constexpr std::uint16_t kDivisor = 1492;
// At about 1.25 ms a period this is some 5.5 s; a shorter check ends inside its first acquisition.
constexpr std::int64_t kPeriodsPerAcquisition = 4368;
constexpr double kNsPerUs = 1e3;
constexpr double kMedian = 0.5, kNearlyAll = 0.999;
// Other work on the processor or a sibling that takes more than this of its time is worth
// a hint.
constexpr double kBusyShareHint = 0.05;
// The first kernel whose fair server keeps 50 ms of every second for time-shared tasks.
constexpr int kFairServerMajor = 6, kFairServerMinor = 12;

// A file that cannot be opened gives an empty string, which the callers below take as nothing
// known: no siblings, no governor, a busy share of 0.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Kernel files end in a newline; left in place, it would make the governor differ from
// "performance" and give a false hint.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string us_text(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / kNsPerUs);
  return text;
}

std::string share_text(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
  return text;
}

// The sleep that the pacer's wait asks for, passed to the system clock, each wake-up's
// lateness recorded; or no sleep at all, for the spinning wait.
class WakeRecordingClock : public SystemClock {
 public:
  explicit WakeRecordingClock(bool sleeps) : sleeps_(sleeps) {}
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) override {
    // Without a time the caller learns that no sleep took place, and no lateness is recorded.
    if (!sleeps_) return std::nullopt;
    const std::optional<std::int64_t> woke = SystemClock::sleep_until_ns(target_ns);
    // Lateness is the wake-up time less the target: woken at 5300 ns for a target of 5000 ns, it
    // records 300.
    if (woke) wake_ups.record(*woke - target_ns);
    return woke;
  }
  LatenessFigures wake_ups;

 private:
  bool sleeps_;
};

// User plus system time of the calling thread alone, so both readings must be taken on the thread
// being measured.
double thread_cpu_s() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

// Counts are added to run, while its processor time and wake-ups are overwritten at the end; pass
// a fresh one for each check.
void run_virtual_pacer(double seconds, bool sleeping, VirtualPacerRun& run) {
  WakeRecordingClock clock(sleeping);
  const std::int64_t period_ns = timer_period_ns(kDivisor);
  const std::int64_t end_ns = clock.monotonic_ns() + std::llround(seconds * 1e9);
  const double cpu_start_s = thread_cpu_s();
  while (clock.monotonic_ns() < end_ns) {
    const std::int64_t gate_ns = clock.monotonic_ns();
    // The output is high for the first half of each period counted from the gate. With a period of
    // 1000 ns, 300 ns after the gate reads high, 700 low and 1200 high again, so a fall comes at
    // 500, 1500 and so on.
    const auto output_high = [&clock, gate_ns, period_ns] {
      return (clock.monotonic_ns() - gate_ns) % period_ns < period_ns / 2;
    };
    run.watch.sequence_started(gate_ns, watch_period_ns(kDivisor), SequenceKind::acquisition);
    // The end time is tested before each wait too, so the last acquisition may be cut short; it is
    // still counted.
    for (std::int64_t i = 0; i < kPeriodsPerAcquisition && clock.monotonic_ns() < end_ns; ++i)
      wait_for_pacer_fall(run.watch, clock, output_high);
    // The sequence is closed before its fault is asked for, and the fault is read before the next
    // start.
    run.watch.sequence_ended(clock.monotonic_ns());
    ++run.acquisitions;
    if (run.watch.sequence_fault() == SequenceFault::over_budget) ++run.acquisitions_over_budget;
  }
  run.thread_cpu_s = thread_cpu_s() - cpu_start_s;
  run.wake_ups = clock.wake_ups;
}

namespace {

struct ProcessorBusy {
  std::int64_t busy = 0, total = 0;
};

// A processor absent from the text gives two zeros, which busy_share turns into a share of 0 when
// neither reading has it.
ProcessorBusy processor_busy(const std::string& proc_stat, int processor) {
  for (const realtime::ProcessorTimes& t : realtime::parse_processor_times(proc_stat))
    if (t.processor == processor) return {t.busy, t.total};
  return {};
}

// The counters run from boot, so only their growth counts: busy 100 to 150 and total 1000 to 1200
// give 50 / 200 = 0.25. A total that has not grown gives 0 instead of a division by zero.
double busy_share(const std::string& before, const std::string& after, int processor) {
  const ProcessorBusy a = processor_busy(before, processor), b = processor_busy(after, processor);
  return b.total > a.total
             ? static_cast<double>(b.busy - a.busy) / static_cast<double>(b.total - a.total)
             : 0;
}

// "0-3,8" as processor numbers.
std::vector<int> parse_processor_list(const std::string& text) {
  std::vector<int> processors;
  std::istringstream items(trimmed(text));
  std::string item;
  while (std::getline(items, item, ',')) {
    int first = -1, last = -1;
    // Two numbers make an inclusive range; "8" fills only the first and falls to the next branch.
    // Items that are neither are skipped.
    if (std::sscanf(item.c_str(), "%d-%d", &first, &last) == 2) {
      for (int p = first; p <= last; ++p) processors.push_back(p);
    } else if (std::sscanf(item.c_str(), "%d", &first) == 1) {
      processors.push_back(first);
    }
  }
  return processors;
}

// isolcpus= or nohz_full= of the kernel's command line names the processor.
bool processor_isolated(const std::string& cmdline, int processor) {
  std::istringstream words(cmdline);
  std::string word;
  while (words >> word) {
    for (const char* key : {"isolcpus=", "nohz_full="}) {
      if (!word.starts_with(key)) continue;
      std::string list = word.substr(std::string(key).size());
      // isolcpus may start with flags: "isolcpus=domain,managed_irq,2-3".
      std::string numbers;
      std::istringstream parts(list);
      std::string part;
      // Only parts that begin with a digit are kept and joined again: "domain,managed_irq,2-3"
      // leaves "2-3". With flags alone the list stays empty and matches no processor.
      while (std::getline(parts, part, ','))
        if (!part.empty() && part[0] >= '0' && part[0] <= '9')
          numbers += (numbers.empty() ? "" : ",") + part;
      for (const int p : parse_processor_list(numbers))
        if (p == processor) return true;
    }
  }
  return false;
}

// The first two numbers of the release decide: 6.8 is too old, 6.12 and 7.0 are not. A release
// that cannot be read counts as false, which merely withholds the hint.
bool fair_server_kernel() {
  utsname name{};
  if (uname(&name) != 0) return false;
  int major = 0, minor = 0;
  if (std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return false;
  return major > kFairServerMajor || (major == kFairServerMajor && minor >= kFairServerMinor);
}

}  // namespace

// At least one period is required, since a run that measured nothing would also have lost nothing.
// Refused priority or memory locking does not fail the host by itself; it only brings a hint.
bool host_fit(const HostCheckFigures& f) {
  return f.periods > 0 && f.lost_periods == 0 && f.acquisitions_over_budget == 0 &&
         f.port_access_error.empty();
}

std::vector<std::string> host_verdict(const HostCheckFigures& f) {
  std::vector<std::string> lines;
  if (host_fit(f)) {
    lines.push_back("verdict: fit for measurement");
  } else {
    std::string why;
    // The parts added below mirror the conditions of host_fit, so a failed verdict has at least
    // one reason in its brackets.
    const auto add = [&why](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
    if (f.lost_periods > 0) add(std::to_string(f.lost_periods) + " pacer period(s) lost");
    if (f.acquisitions_over_budget > 0)
      add(std::to_string(f.acquisitions_over_budget) + " acquisition(s) over their timing budget");
    if (!f.port_access_error.empty()) add("no access to the card's ports");
    if (f.periods == 0) add("no pacer period measured");
    lines.push_back("verdict: not fit for measurement (" + why + ")");
  }
  const std::string cpu = std::to_string(f.processor);
  // Tested first because a kernel without ioperm also leaves an access error, and the advice on
  // rights would be of no use there.
  if (f.ioperm_missing)
    lines.push_back(
        "hint: this kernel lacks ioperm (built without CONFIG_X86_IOPL_IOPERM): no "
        "right gives port access on it; boot a kernel that has it");
  else if (!f.port_access_error.empty())
    lines.push_back(
        "hint: port access needs root, sudo or CAP_SYS_RAWIO (sudo setcap "
        "cap_sys_rawio,cap_sys_nice,cap_ipc_lock+ep vsm)");
  if (!f.fifo)
    lines.push_back(
        "hint: FIFO priority was refused: run as root, under sudo, or give the binary "
        "CAP_SYS_NICE; time-shared, any other task can hold the processor for "
        "milliseconds");
  if (!f.memory_locked)
    lines.push_back(
        "hint: memory could not be locked (CAP_IPC_LOCK, or a higher RLIMIT_MEMLOCK): "
        "a page fault inside a sequence can cost a period");
  // Throttling limits real-time tasks only, so it is mentioned just when FIFO was granted and
  // periods were in fact lost.
  if (f.fifo && f.throttling_on && f.lost_periods > 0)
    lines.push_back(
        "hint: real-time throttling is on: writing -1 to "
        "/proc/sys/kernel/sched_rt_runtime_us turns it off");
  // The path needs a processor number, so nothing is said when it is -1.
  if (f.fair_server_kernel && f.lost_periods > 0 && f.processor >= 0)
    lines.push_back(
        "hint: this kernel's fair server gives time-shared tasks 50 ms of every "
        "second on each processor, past FIFO: writing 0 to "
        "/sys/kernel/debug/sched/fair_server/cpu" +
        cpu + "/runtime stops it on processor " + cpu +
        " (or keep other tasks off it with isolcpus)");
  if (f.pinned && !f.processor_isolated)
    lines.push_back("hint: processor " + cpu +
                    " is not kept for the program: booting with "
                    "isolcpus=" +
                    cpu + " nohz_full=" + cpu + " (and --cpu " + cpu +
                    ") keeps other tasks and the scheduler tick off it");
  if (!f.pinned)
    lines.push_back(
        "hint: the program's thread could not have a processor of its own (--cpu N "
        "with a processor that is allowed, and CAP_SYS_NICE)");
  // An empty governor means it could not be read, or no single processor was known, and gives no
  // hint.
  if (!f.governor.empty() && f.governor != "performance")
    lines.push_back("hint: processor " + cpu + "'s frequency governor is " + f.governor +
                    ": waking from a low-power state adds lateness; echo performance > "
                    "/sys/devices/system/cpu/cpu" +
                    cpu + "/cpufreq/scaling_governor");
  if (f.others_busy_share > kBusyShareHint)
    lines.push_back("hint: other tasks took " + share_text(f.others_busy_share) + " of processor " +
                    cpu + ": move them off it (taskset, isolcpus)");
  if (!f.smt_siblings.empty() && f.siblings_busy_share > kBusyShareHint) {
    std::string siblings;
    for (const int s : f.smt_siblings)
      siblings += (siblings.empty() ? "" : ",") + std::to_string(s);
    lines.push_back("hint: the SMT sibling(s) " + siblings + " of processor " + cpu + " were " +
                    share_text(f.siblings_busy_share) +
                    " busy and share its core: keep them idle too, or turn SMT off "
                    "(/sys/devices/system/cpu/smt/control)");
  }
  return lines;
}

int run_host_check(double seconds, std::optional<int> processor) {
  HostCheckFigures f;
  std::string port_error;
  int port_errno = 0;
  // The ports opened are dropped at once: only the access is tested. A refusal does not stop the
  // timing check, but it does make the verdict unfit.
  if (open_real_ports(port_error, &port_errno) == nullptr) {
    f.port_access_error = port_error;
    f.ioperm_missing = port_errno == ENOSYS;
  }

  auto run = std::make_unique<VirtualPacerRun>();
  std::promise<void> go;
  // The thread exists early so that its handle can be given to set_up_realtime, yet waits for go
  // so that no period is measured before its scheduling is in place.
  std::thread pacer([&run, seconds, started = go.get_future()]() mutable {
    started.get();
    // Called on the pacer thread itself, as Linux keeps timer slack for each thread.
    use_fine_timer_slack();
    run_virtual_pacer(seconds, true, *run);
  });
  const RealtimeSetup setup = set_up_realtime(pacer.native_handle(), RealtimeSteps{}, processor);
  f.fifo = setup.fifo;
  f.memory_locked = setup.memory_locked;
  f.throttling_on = setup.throttling.on();
  f.fair_server_kernel = fair_server_kernel();
  f.pinned = setup.program_processor >= 0;
  // With several processors allowed and none pinned, the thread may move between them, so no one
  // processor's figures would describe it.
  f.processor = f.pinned                           ? setup.program_processor
                : setup.all_processors.size() == 1 ? setup.all_processors.front()
                                                   : -1;
  // Read after the set-up and just before go, so that the difference covers little more than the
  // run.
  const std::string before = file_text("/proc/stat");
  go.set_value();
  // The join must come before run is read: until then the pacer thread is still writing to it.
  pacer.join();
  const std::string after = file_text("/proc/stat");
  undo_realtime(setup);

  f.periods = run->watch.waits();
  f.lost_periods = run->watch.lost_periods();
  f.acquisitions = run->acquisitions;
  f.acquisitions_over_budget = run->acquisitions_over_budget;
  if (f.processor >= 0) {
    const std::string cpu_dir = "/sys/devices/system/cpu/cpu" + std::to_string(f.processor);
    f.processor_isolated = processor_isolated(file_text("/proc/cmdline"), f.processor);
    f.governor = trimmed(file_text(cpu_dir + "/cpufreq/scaling_governor"));
    const double own_share = run->thread_cpu_s / seconds;
    // The processor's busy time includes the check's own: 0.12 busy less 0.09 own leaves 0.03 for
    // others. The two come from different counters and may disagree slightly, hence the floor at
    // 0.
    f.others_busy_share = std::max(0.0, busy_share(before, after, f.processor) - own_share);
    // The kernel's list includes the processor itself, which is passed over. The largest share is
    // kept, not the sum: siblings at 0.02 and 0.10 give 0.10.
    for (const int s : parse_processor_list(file_text(cpu_dir + "/topology/thread_siblings_list")))
      if (s != f.processor) {
        f.smt_siblings.push_back(s);
        f.siblings_busy_share = std::max(f.siblings_busy_share, busy_share(before, after, s));
      }
  }

  std::ostream& out = std::cout;
  out << "vsm --check-host: a virtual 800 Hz pacer for " << seconds
      << " s, set up as vsm --instrument ports sets up its converter thread\n";
  for (const std::string& note : setup.notes) out << note << '\n';
  out << "port access: "
      << (f.port_access_error.empty() ? "granted (ioperm)" : "refused: " + f.port_access_error)
      << '\n';
  const LatenessFigures& wake = run->wake_ups;
  out << "wake-up lateness: " << wake.count() << " sleeps, median "
      << us_text(wake.quantile_ns(kMedian)) << ", 99.9 % within "
      << us_text(wake.quantile_ns(kNearlyAll)) << ", at most " << us_text(wake.max_ns()) << '\n';
  out << "pacer edges seen: " << f.periods << ", late by median "
      << us_text(run->watch.lateness_quantile_ns(kMedian)) << ", 99.9 % within "
      << us_text(run->watch.lateness_quantile_ns(kNearlyAll)) << ", at most "
      << us_text(run->watch.max_lateness_ns())
      << " (an acquisition's budget: " << us_text(timing_budget::acquisition_ns) << ")\n";
  out << "periods lost: " << f.lost_periods << '\n';
  out << "acquisitions over their timing budget: " << f.acquisitions_over_budget << " of "
      << f.acquisitions << '\n';
  out << "processor time of the pacer thread: " << share_text(run->thread_cpu_s / seconds) << '\n';
  if (f.processor >= 0) {
    out << "processor " << f.processor << ": other work " << share_text(f.others_busy_share)
        << ", governor " << (f.governor.empty() ? "unknown" : f.governor)
        << (f.processor_isolated ? ", isolated" : ", not isolated");
    if (!f.smt_siblings.empty())
      out << ", SMT sibling(s) busy up to " << share_text(f.siblings_busy_share);
    out << '\n';
  }
  for (const std::string& line : host_verdict(f)) out << line << '\n';
  // The status comes from the same test as the verdict line, so a script and a reader are told the
  // same.
  return host_fit(f) ? 0 : 1;
}
