#pragma once
// The guardian's own way to the card, made before the controller is forked: a
// SimulatedInstrument over the shared card (its bench, vibrator and pick-up unused), or
// the real ports the guardian opened; its clock; its trace.
#include <optional>

#include "core/clock.h"
#include "instrument/port_io.h"
#include "instrument/sim/shared_card.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/guardian_trace.h"
#include "platform/host_setup.h"
#include "platform/system_clock.h"

struct GuardianCard {
  std::optional<SharedCard> shared;
  std::optional<SimulatedInstrument> instrument;
  std::optional<SimClock> sim_clock;
  SystemClock system_clock;
  std::optional<TimeOfDayStamps> stamps;  // taken before the fork
  std::optional<GuardianTrace> trace;
  PortIo* ports = nullptr;
  Clock* clock = nullptr;
};

// Opens the card for the guardian (and, simulated, the card the controller will share).
void open_guardian_card(HostSetup& setup, GuardianCard& card);
// The guardian's wait for a controller asked to stop, in wall time.
double stop_grace_s(const HostSetup& setup);
