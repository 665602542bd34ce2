/*
 * Carries out one zeroing of the field DACs and turns its outcome into an exit status: 0 with the
 * field on stdout, 1 with a message on stderr. The entry point pairs a card with its matching
 * clock, and both pairs go through the same zero_over. There the ports are wrapped for tracing if
 * a trace path was given, a Context is built for this single operation, and the trace is finished
 * before the reading is reported.
 */
#include "platform/zero_field_command.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "core/context.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/port_trace.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/card_zeroing.h"
#include "platform/host_keyboard.h"
#include "platform/system_clock.h"
#include "platform/trace_file.h"

namespace {

constexpr int kStatusFailure = 1;
constexpr double kSecondsPerNs = 1e-9;

int fail(const std::string& message) {
  std::cerr << "vsm: " << message << '\n';
  return kStatusFailure;
}

// to_chars writes a sign only for negative values, so the plus is added here: 1.5 gives "+1.50",
// -0.25 gives "-0.25".
std::string signed_field_text(float mt) {
  char text[32];
  const auto done = std::to_chars(text, text + sizeof text, mt, std::chars_format::fixed, 2);
  return (mt >= 0 ? "+" : "") + std::string(text, done.ptr);
}

// The card set up as at start-up, both DACs to 0, one field reading (all of it done by
// zero_dacs_and_read_field).
int zero_over(PortIo& card, Clock& clock, const HostOptions& options,
              std::function<double()> now_s) {
  TraceFile trace_file;
  // Declared after trace_file, so it is destroyed first, while the stream it was given still
  // exists.
  std::optional<TracingPorts> tracing;
  PortIo* ports = &card;
  if (!options.trace_path.empty()) {
    if (!trace_file.open(options.trace_path))
      return fail("cannot create the trace file " + options.trace_path);
    ports =
        &tracing.emplace(card, trace_file.stream(), std::move(now_s),
                         options.instrument == InstrumentKind::ports || trace_file.compressed());
  }
  Screen screen(Font::builtin());
  HostKeyboard no_keys({}, nullptr);
  RunState state;
  Context ctx{state, *ports, screen, no_keys, clock};
  const std::optional<float> field_mt = zero_dacs_and_read_field(ctx);
  // The trace is finished before field_mt is examined, so a failed reading still leaves its trace;
  // if both fail, only the trace failure is reported.
  if (tracing) tracing->flush();
  if (trace_file.is_open() && !trace_file.close())
    return fail("writing the trace file " + options.trace_path + " failed");
  if (!field_mt)
    return fail(
        "both field DACs were set to 0, but the field could not be read: pacer periods kept "
        "being lost (the processor was taken from the program)");
  std::cout << "vsm: both field DACs were set to 0, the field reads "
            << signed_field_text(*field_mt) << " mT\n";
  return 0;
}

}  // namespace

int run_zero_field_command(const HostOptions& options, PortIo* real_ports, const BenchConfig& bench,
                           std::uint64_t seed) {
  if (real_ports == nullptr) {
    SimTime time = options.speed && !options.speed->fast
                       ? SimTime::realtime(options.speed->realtime_factor)
                       : SimTime();
    // Card and clock share one SimTime, which also stamps the trace: 1,500,000,000 ns becomes 1.5
    // s.
    SimulatedInstrument card(time, bench, seed);
    SimClock clock(time);
    return zero_over(card, clock, options,
                     [&time] { return static_cast<double>(time.now_ns()) * kSecondsPerNs; });
  }
  SystemClock clock;
  return zero_over(*real_ports, clock, options, [&clock] { return clock.time_of_day_s(); });
}
