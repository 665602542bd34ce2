#pragma once
// A Clock whose time moves only by the program's pauses; it counts bells and pauses.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"

class ManualClock : public Clock {
 public:
  double time_of_day_s() override { return now_s; }
  std::string date_text() override { return date; }
  void bell() override { ++bells; }
  void pause_s(double seconds) override {
    pauses.push_back(seconds);
    now_s += seconds;
  }
  // Stands still inside a sequence: every pacer wait is on time.
  std::int64_t monotonic_ns() override { return std::llround(now_s * 1e9); }

  double now_s = 36000;
  std::string date = "03-05-1996";
  int bells = 0;
  std::vector<double> pauses;
};

// A clock on which every pacer wait comes a second late: every sequence loses periods.
class LosingClock : public ManualClock {
 public:
  std::int64_t monotonic_ns() override { return now_ns += 1'000'000'000; }
  std::int64_t now_ns = 0;
};
