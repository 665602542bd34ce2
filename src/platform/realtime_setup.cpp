/*
 * Prepares the threads and memory for on-time pacer waits before the run, and words the pacer's
 * figures after it. The set-up tries FIFO scheduling, pinning, memory locking and shallow idle
 * states in turn, and sorts the results into granted, refused and skipped for one summary line.
 * What it obtained is kept in RealtimeSetup, from which undo_realtime knows what to give back. The
 * report functions only read a PacerWatch and turn its nanosecond figures into text, each kind of
 * sequence measured against its own period.
 */
#include "platform/realtime_setup.h"

#include <sched.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace {

// The moment acquisition's pacer period at 800 Hz: the budget of the work between waits.
constexpr double kAcquisitionPeriodNs = 1.25e6;
constexpr double kNsPerUs = 1e3;
constexpr double kMedian = 0.5;
constexpr double kNearlyAll = 0.999;

// Longer results are cut at 63 characters, so patterns must stay short. A pattern with a single
// conversion ignores b.
std::string format(const char* pattern, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

std::string throttling_note(const realtime::Throttling& t) {
  // The part of each period in which FIFO threads may not run: 950000 us of 1000000 us leaves
  // 50000 us, told as 50 ms.
  const std::int64_t stolen_ms = (t.period_us - t.runtime_us) / 1000;
  return "real-time throttling is on: FIFO threads may run " + std::to_string(t.runtime_us) +
         " us of every " + std::to_string(t.period_us) +
         " us (/proc/sys/kernel/sched_rt_runtime_us, sched_rt_period_us), so a converter "
         "sequence may be stopped for up to " +
         std::to_string(stolen_ms) + " ms in every " + std::to_string(t.period_us / 1000) +
         " ms while other work waits for its processor. The pacer's waits sleep for most of "
         "every period, so it has no reason to; a sequence that loses a period is repeated, and "
         "the repeats are reported at the end (writing -1 to sched_rt_runtime_us turns "
         "throttling off)";
}

}  // namespace

// A refused step never ends the set-up: its reason goes into the summary line and the next step is
// tried. Only the pinning depends on an earlier result, that of the FIFO step, so FIFO comes
// first.
RealtimeSetup set_up_realtime(pthread_t program_thread, const RealtimeSteps& steps,
                              std::optional<int> processor) {
  RealtimeSetup setup;
  // Read before any pinning narrows it: the plan chooses from this list, and both the fallback
  // below and undo_realtime restore it.
  setup.all_processors = realtime::allowed_processors();
  setup.throttling = realtime::read_throttling();
  std::vector<std::string> granted;
  std::vector<std::string> refused;
  std::string skipped;

  if (steps.fifo) {
    // These helpers report failure as text, so an empty string means that the step was granted.
    const std::string error = realtime::use_fifo_scheduling(program_thread);
    setup.fifo = error.empty();
    // A FIFO thread that never sleeps is what throttling stops: then the simulator's
    // waits sleep for part of each period. Without throttling they spin, which no late
    // wake-up can spoil.
    if (setup.fifo && setup.throttling.on()) setup.spin_window_ns = kFifoSpinWindowNs;
    if (setup.fifo)
      granted.push_back("FIFO priority " + std::to_string(sched_get_priority_max(SCHED_FIFO)));
    else
      refused.push_back(error);
  }
  // Time-shared, a thread pinned to a processor cannot move off it when other work lands
  // there: pinning goes with FIFO scheduling whenever that was asked for.
  if (steps.pin && steps.fifo && !setup.fifo) {
    // Skipped is kept apart from refused, because the summary warns of lost pacer periods only for
    // refusals.
    skipped = "not pinned to a processor of its own, which helps only under FIFO";
  } else if (steps.pin) {
    const int wanted =
        processor ? *processor : realtime::pick_least_busy_processor(setup.all_processors);
    const realtime::ProcessorPlan plan = realtime::plan_processors(setup.all_processors, wanted);
    // Tested before the plan's result, so that a lone processor is told as a skipped step and not
    // as a refusal.
    if (setup.all_processors.size() < 2) {
      skipped = "not pinned: there is only one processor to run on";
    } else if (plan.program < 0) {
      refused.push_back("processor " + std::to_string(wanted) + ": not among the allowed " +
                        realtime::processor_list_text(setup.all_processors));
    } else if (const std::string error =
                   realtime::pin_to_processors(program_thread, {plan.program});
               !error.empty()) {
      refused.push_back(error);
    } else if (const std::string others = realtime::pin_to_processors(pthread_self(), plan.others);
               !others.empty()) {
      refused.push_back(others);
      // The window could not leave it: better not to have pinned the program there.
      realtime::pin_to_processors(program_thread, setup.all_processors);
    } else {
      // Set only once both threads are pinned. After any failure it stays -1, and undo_realtime
      // then leaves the calling thread's processors alone.
      setup.program_processor = plan.program;
      setup.other_processors = plan.others;
      granted.push_back("processor " + std::to_string(plan.program) +
                        " of its own (the window and all else on " +
                        realtime::processor_list_text(plan.others) + ")");
    }
  }
  if (steps.lock_memory) {
    const realtime::MemoryLock lock = realtime::lock_memory();
    setup.memory_locked = lock.error.empty();
    // Stays false when the lock failed, whatever lock.by_capability says.
    setup.memory_by_capability = setup.memory_locked && lock.by_capability;
    if (!setup.memory_locked)
      refused.push_back(lock.error);
    else if (lock.by_capability)
      granted.push_back("memory locked (once the set-up is done only as it stands: the " +
                        std::to_string(lock.limit_kib) +
                        " KiB limit of locked memory applies again when CAP_IPC_LOCK is given up)");
    else if (lock.future_too)
      granted.push_back("memory locked");
    else
      granted.push_back("memory locked as it stands (later allocations are not: the " +
                        std::to_string(lock.limit_kib) +
                        " KiB limit of locked memory could not be lifted)");
  }

  if (steps.shallow_idle) {
    std::string error;
    // The request lasts only while this descriptor is open, so it is kept in setup until
    // undo_realtime closes it.
    setup.idle_latency_fd = realtime::hold_shallow_idle(error);
    if (setup.idle_latency_fd >= 0)
      granted.push_back("idle states kept shallow");
    else
      refused.push_back(error);
  }

  // The separator goes in only once text holds something, so a single part stands without a comma.
  const auto joined = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
  };
  std::string line = "realtime: granted " + (granted.empty() ? "nothing" : joined(granted));
  if (!refused.empty())
    line += "; refused " + joined(refused) + "; the run goes on without, pacer periods may be lost";
  if (!skipped.empty()) line += "; " + skipped;
  setup.notes.push_back(line);
  // Throttling stops only real-time threads, so without FIFO the note would not concern this run.
  if (setup.fifo && setup.throttling.on()) setup.notes.push_back(throttling_note(setup.throttling));
  return setup;
}

// Must run on the thread that called set_up_realtime, since pthread_self() is the one given its
// processors back. Steps that were not granted are passed over, so a setup with everything refused
// is fine here.
void undo_realtime(const RealtimeSetup& setup) {
  if (setup.idle_latency_fd >= 0) close(setup.idle_latency_fd);
  if (setup.memory_locked) realtime::unlock_memory();
  if (setup.program_processor >= 0)
    realtime::pin_to_processors(pthread_self(), setup.all_processors);
}

// For example 12500 ns gives "12.5 us (1.0 %)", as 12500 is a hundredth of 1.25e6.
std::string lateness_text(std::int64_t lateness_ns) {
  const auto ns = static_cast<double>(lateness_ns);
  return format("%.1f us (%.1f %%)", ns / kNsPerUs, 100 * ns / kAcquisitionPeriodNs);
}

namespace {

struct KindReport {
  SequenceKind kind;
  const char* name;
  double frequency_hz;
  const char* budget_of;  // what the budget limits
};

// The report follows this order. The frequency sets the period that lateness is compared with: 800
// Hz gives 1.25 ms, 40 Hz gives 25 ms. A null budget_of leaves out the budget figure and the count
// of sequences over it.
constexpr KindReport kKindReports[] = {
    {SequenceKind::acquisition, "acquisitions", 800, "budget"},
    {SequenceKind::field_reading, "field readings", 60, "budget (lateness and window stretch)"},
    {SequenceKind::dac_load, "DAC loads", 40, nullptr},
};

std::string us_text(std::int64_t ns) {
  return format("%.1f us", static_cast<double>(ns) / kNsPerUs);
}

}  // namespace

// Gives one line for each kind that had edges, then one closing line on lost periods. A watch
// without waits gives an empty list, so nobody reads "no pacer period lost" after a run that never
// waited.
std::vector<std::string> pacer_timing_report(const PacerWatch& watch) {
  if (watch.waits() == 0) return {};
  std::vector<std::string> lines;
  for (const KindReport& k : kKindReports) {
    const LatenessFigures& figures = watch.lateness(k.kind);
    if (figures.count() == 0) continue;
    const double period_ns = 1e9 / k.frequency_hz;
    // The same lateness weighs differently by kind: 125000 ns is 10.0 % of the 800 Hz period but
    // 0.5 % of the 40 Hz one.
    const auto share = [period_ns](std::int64_t ns) {
      return format("%.1f %%", 100 * static_cast<double>(ns) / period_ns);
    };
    // The period is rounded to whole nanoseconds before it is printed: 60 Hz gives 16666667 ns,
    // shown as 16666.7 us.
    std::string line = "pacer, " + std::string(k.name) + " (" + format("%.0f", k.frequency_hz) +
                       " Hz, period " + us_text(std::llround(period_ns)) + ", ";
    line += k.budget_of == nullptr
                ? std::string("no budget short of a lost period")
                : std::string(k.budget_of) + " " + us_text(timing_budget::budget_ns(k.kind));
    line += "): " + std::to_string(figures.count()) + " edges seen, late by median " +
            us_text(figures.quantile_ns(kMedian)) + " (" + share(figures.quantile_ns(kMedian)) +
            "), 99.9 % within " + us_text(figures.quantile_ns(kNearlyAll)) + " (" +
            share(figures.quantile_ns(kNearlyAll)) + "), at most " + us_text(figures.max_ns()) +
            " (" + share(figures.max_ns()) + ")";
    // With budgets enforced, the count is of sequences faulted as over budget; otherwise it is of
    // those that ran over and were kept. Kinds without a budget get neither text.
    if (k.budget_of != nullptr && watch.budgets_enforced())
      line += "; " + std::to_string(watch.sequences(SequenceFault::over_budget, k.kind)) +
              " sequence(s) over budget";
    else if (k.budget_of != nullptr)
      line += "; " + std::to_string(watch.over_budget_kept(k.kind)) +
              " sequence(s) over budget and kept (faster than the instrument the host's "
              "lateness grows by the factor: only a lost period breaks a sequence)";
    lines.push_back(line);
  }
  // Lost periods are counted over all kinds together, so this line stands once, after the loop.
  if (watch.lost_periods() == 0) {
    lines.push_back("no pacer period lost");
  } else {
    lines.push_back("warning: " + std::to_string(watch.lost_periods()) +
                    " pacer period(s) lost: the processor was taken from the program (real-time "
                    "throttling, other load, a stopped process); each converter sequence that "
                    "lost one was repeated");
  }
  return lines;
}

// The total comes from the caller and the two causes from the watch, so nothing here makes them
// add up. The total arrives as a float and is rounded to print as a whole number.
std::string repeated_sequences_text(float repeated_sequences, const PacerWatch& watch) {
  return std::to_string(std::llround(repeated_sequences)) +
         " converter sequence(s) repeated after lost pacer periods (" +
         std::to_string(watch.broken_sequences(SequenceFault::lost_period)) +
         ") or over their timing budget (" +
         std::to_string(watch.broken_sequences(SequenceFault::over_budget)) + ")";
}
