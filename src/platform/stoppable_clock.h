#pragma once
// A Clock whose pauses are safe points: a stop requested before or during a pause ends the
// run when the pause is over (pauses are short: the 0.3 s between field readings).
#include "core/clock.h"

class StoppableClock : public Clock {
 public:
  explicit StoppableClock(Clock& inner) : inner_(inner) {}
  double time_of_day_s() override { return inner_.time_of_day_s(); }
  std::string date_text() override { return inner_.date_text(); }
  void bell() override { inner_.bell(); }
  void pause_s(double seconds) override;
  std::int64_t monotonic_ns() override { return inner_.monotonic_ns(); }

 private:
  Clock& inner_;
};
