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

// Trace stamps on the time of day that cost no calendar arithmetic and read no time zone:
// the time of day taken once, at construction, plus the monotonic time since. Made before
// the guardian's fork, they let it stamp its trace without allocating or opening a file,
// and between two pacer waits they cost a clock read.
class TimeOfDayStamps {
 public:
  explicit TimeOfDayStamps(SystemClock& clock);
  double now_s() const;

 private:
  SystemClock* clock_;
  double start_time_of_day_s_;
  std::int64_t start_ns_;
};
