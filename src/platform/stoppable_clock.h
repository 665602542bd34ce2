#pragma once
// A Clock whose pauses are safe points: a stop requested before or during a pause ends the
// run when the pause is over (pauses are short: the 0.3 s between field readings). Each pause
// is told first to before_pause, if given (the run's progress line). It is the one layer over
// the instrument's clock, whose monotonic time every pacer wait reads.
#include <functional>
#include <utility>

#include "core/clock.h"

class StoppableClock : public Clock {
 public:
  explicit StoppableClock(Clock& inner, std::function<void()> before_pause = {})
      : inner_(inner), before_pause_(std::move(before_pause)) {}
  double time_of_day_s() override { return inner_.time_of_day_s(); }
  std::string date_text() override { return inner_.date_text(); }
  void bell() override { inner_.bell(); }
  void pause_s(double seconds) override;
  std::int64_t monotonic_ns() override { return inner_.monotonic_ns(); }
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) override {
    return inner_.sleep_until_ns(target_ns);
  }
  bool faster_than_instrument() const override { return inner_.faster_than_instrument(); }

 private:
  Clock& inner_;
  std::function<void()> before_pause_;
};
