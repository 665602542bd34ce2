/*
 * Chooses the guardian's ports, clock and trace time source to suit the instrument. A simulated
 * one shares a single time between ports, clock and trace; real ports use the system clock. A
 * trace is wrapped around the chosen ports, and setup receives pointers into card, which must
 * therefore outlive their use.
 */
#include "platform/guardian_card.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/guardian.h"
#include "platform/program_thread.h"

void open_guardian_card(HostSetup& setup, GuardianCard& card) {
  std::function<double()> now_s;
  if (setup.options.instrument == InstrumentKind::sim) {
    card.shared.emplace(setup.bench, setup.seed, simulated_time(setup.speed));
    SimTime& time = card.shared->time();
    card.ports = &card.instrument.emplace(time, card.shared->card(), setup.bench);
    card.clock = &card.sim_clock.emplace(time);
    // Holds a reference into card.shared, which must not be emplaced again while the trace lives.
    now_s = [&time] { return static_cast<double>(time.now_ns()) * kSecondsPerNs; };
    setup.shared_card = &*card.shared;
  } else {
    card.ports = setup.real_ports.get();
    card.clock = &card.system_clock;
    const TimeOfDayStamps& stamps = card.stamps.emplace(card.system_clock);
    now_s = [&stamps] { return stamps.now_s(); };
  }
  if (!setup.options.trace_path.empty()) {
    card.trace.emplace(*card.ports, setup.options.trace_path, std::move(now_s));
    setup.trace_whole_bytes = card.trace->controller_whole_bytes();
  }
}

// The guardian's wait for a controller asked to stop, in wall time: the instrument's time
// over the simulation's speed.
double stop_grace_s(const HostSetup& setup) {
  // A factor of 2 halves the instrument's share, down to the minimum.
  if (setup.options.instrument == InstrumentKind::ports || !setup.speed.fast)
    return std::max(
        kStopGraceMinimumS,
        kStopGraceInstrumentS /
            (setup.options.instrument == InstrumentKind::ports ? 1.0 : setup.speed.factor));
  return kStopGraceMinimumS;
}
