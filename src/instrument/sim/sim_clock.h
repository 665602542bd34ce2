#pragma once
// The program's Clock over simulated time: the time of day is a start time plus the
// simulated seconds elapsed, so the program's pauses cost simulated time only.
#include <cstdint>
#include <functional>
#include <string>

#include "core/clock.h"
#include "instrument/sim/sim_time.h"

class SimClock : public Clock {
 public:
  // Starts at the host's present local time of day and date.
  explicit SimClock(SimTime& time);
  // Starts at a given time of day (seconds after midnight) and date ("mm-dd-yyyy").
  SimClock(SimTime& time, double start_time_of_day_s, std::string date_text);

  // Start time of day + simulated seconds, wrapped at midnight.
  double time_of_day_s() override;
  // The start date, moved on by every midnight the simulated time of day has passed. A
  // start date that is no "mm-dd-yyyy" stays as given.
  std::string date_text() override;
  // Counts the bell and calls the bell callback, if one is set.
  void bell() override;
  // Advances simulated time (in realtime mode, waits for it).
  void pause_s(double seconds) override;
  // Simulated time: in realtime mode it follows the wall clock, so a stall shows; in fast
  // mode it only moves with the instrument, and no period is ever lost.
  std::int64_t monotonic_ns() override { return time_.now_ns(); }
  // Realtime mode: the wall-clock sleep of SimTime; fast mode: none.
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) override {
    return time_.sleep_until_ns(target_ns);
  }
  bool faster_than_instrument() const override { return !time_.fast() && time_.speed_factor() > 1; }

  int bell_count() const { return bell_count_; }
  // The host's way to ring a real bell; empty for none.
  void set_bell_callback(std::function<void()> ring) { ring_ = std::move(ring); }

 private:
  SimTime& time_;
  double start_time_of_day_s_;
  std::string date_text_;
  int bell_count_ = 0;
  std::function<void()> ring_;
};
