#pragma once
// The wall clock of the instrument PC, for the real ports: the local time of day and
// date, the bell on the controlling terminal, and pauses measured on a steady clock.
#include "core/clock.h"

// The console bell: BEL to stderr when it is a terminal.
void ring_terminal_bell();

class SystemClock : public Clock {
 public:
  double time_of_day_s() override;
  std::string date_text() override;
  void bell() override;
  // Waits on the steady clock in short sleeps, so a change of the system time cannot
  // stretch or cut a pause.
  void pause_s(double seconds) override;
  // CLOCK_MONOTONIC: it runs on while the process is stopped, so a stop shows.
  std::int64_t monotonic_ns() override;
  // An absolute clock_nanosleep on CLOCK_MONOTONIC.
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) override;
};
