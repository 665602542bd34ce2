#pragma once
// A Clock whose time moves only by the program's pauses; it counts bells and pauses.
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

  double now_s = 36000;
  std::string date = "03-05-1996";
  int bells = 0;
  std::vector<double> pauses;
};
