#include "platform/program_thread.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/context.h"
#include "core/program_exit.h"
#include "core/run_state.h"
#include "display/screen.h"
#include "instrument/port_trace.h"
#include "instrument/sim/bench_operator.h"
#include "instrument/sim/shared_card.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/host_keyboard.h"
#include "platform/operator_keyboard.h"
#include "platform/progress_output.h"
#include "platform/progress_watch.h"
#include "platform/screen_log.h"
#include "platform/sequence_safe_point.h"
#include "platform/stoppable_clock.h"
#include "platform/system_clock.h"
#include "runcontrol/run_sequence.h"

namespace {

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

}  // namespace

SimTime simulated_time(const SpeedSetting& speed) {
  return speed.fast ? SimTime() : SimTime::realtime(speed.realtime_factor);
}

namespace {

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

}  // namespace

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
