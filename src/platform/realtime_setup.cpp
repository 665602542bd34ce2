#include "platform/realtime_setup.h"

#include <sched.h>

#include <cmath>
#include <cstdio>

namespace {

// The moment acquisition's pacer period at 800 Hz: the budget of the work between waits.
constexpr double kAcquisitionPeriodNs = 1.25e6;
constexpr double kNsPerUs = 1e3;
constexpr double kMedian = 0.5;
constexpr double kNearlyAll = 0.999;

std::string format(const char* pattern, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

std::string throttling_note(const realtime::Throttling& t) {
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

RealtimeSetup set_up_realtime(pthread_t program_thread, const RealtimeSteps& steps,
                              std::optional<int> processor) {
  RealtimeSetup setup;
  setup.all_processors = realtime::allowed_processors();
  setup.throttling = realtime::read_throttling();
  std::vector<std::string> granted;
  std::vector<std::string> refused;
  std::string skipped;

  if (steps.fifo) {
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
    skipped = "not pinned to a processor of its own, which helps only under FIFO";
  } else if (steps.pin) {
    const int wanted =
        processor ? *processor : realtime::pick_least_busy_processor(setup.all_processors);
    const realtime::ProcessorPlan plan = realtime::plan_processors(setup.all_processors, wanted);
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
    if (!setup.memory_locked)
      refused.push_back(lock.error);
    else if (lock.future_too)
      granted.push_back("memory locked");
    else
      granted.push_back("memory locked as it stands (later allocations are not: the " +
                        std::to_string(lock.limit_kib) +
                        " KiB limit of locked memory could not be lifted)");
  }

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
  if (setup.fifo && setup.throttling.on()) setup.notes.push_back(throttling_note(setup.throttling));
  return setup;
}

void undo_realtime(const RealtimeSetup& setup) {
  if (setup.memory_locked) realtime::unlock_memory();
  if (setup.program_processor >= 0)
    realtime::pin_to_processors(pthread_self(), setup.all_processors);
}

std::string lateness_text(std::int64_t lateness_ns) {
  const auto ns = static_cast<double>(lateness_ns);
  return format("%.1f us (%.1f %%)", ns / kNsPerUs, 100 * ns / kAcquisitionPeriodNs);
}

std::vector<std::string> pacer_timing_report(const PacerWatch& watch) {
  if (watch.waits() == 0) return {};
  std::vector<std::string> lines;
  lines.push_back("pacer edges seen: " + std::to_string(watch.waits()) + ", late by median " +
                  lateness_text(watch.lateness_quantile_ns(kMedian)) + ", 99.9 % within " +
                  lateness_text(watch.lateness_quantile_ns(kNearlyAll)) + ", at most " +
                  lateness_text(watch.max_lateness_ns()) + " of the 1.25 ms acquisition period");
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

std::string repeated_sequences_text(float repeated_sequences) {
  return std::to_string(std::llround(repeated_sequences)) +
         " converter sequence(s) repeated after lost pacer periods";
}
