#pragma once
// Time as the program sees it: the time of day, the date, the bell and the pauses. On the
// real instrument it is the wall clock; with the simulated instrument it is simulated time.
#include <cstdint>
#include <optional>
#include <string>

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight.
  virtual double time_of_day_s() = 0;
  // The system date as ten characters "mm-dd-yyyy".
  virtual std::string date_text() = 0;
  virtual void bell() = 0;
  // Busy pause of the program, measured on the time of day from now.
  virtual void pause_s(double seconds) = 0;
  // The instrument's monotonic clock in nanoseconds, against which every pacer wait checks
  // that no period was lost: CLOCK_MONOTONIC with the real ports, simulated time with the
  // simulator. It never steps back; its zero is arbitrary.
  virtual std::int64_t monotonic_ns() = 0;
  // Sleeps until the monotonic clock reads target_ns and answers its time on waking; none,
  // at once, when the target is too close to be worth a sleep or the clock is not the wall
  // clock's (fast simulated time: a wait there only polls, so no simulated time moves).
  virtual std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) {
    static_cast<void>(target_ns);
    return std::nullopt;
  }
  // The monotonic clock follows the wall clock faster than the instrument's own pace (the
  // simulator at a factor above 1): the host's lateness is multiplied by the factor there,
  // and the sequences are held to no timing budget, only to their periods.
  virtual bool faster_than_instrument() const { return false; }
};
