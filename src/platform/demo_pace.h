#pragma once
// The paced demo: the simulated instrument runs on its own time, jumping from event to event
// as in fast mode, and between two converter sequences the program waits until the wall
// clock has caught up with simulated time divided by the factor. No sequence ever sees the
// wall clock, so a busy host only slows the demo and never changes a number.
#include <chrono>
#include <cstdint>

class SimTime;

class DemoPace {
 public:
  // factor > 0: simulated seconds per wall-clock second at most. Starts now, at the time's
  // present simulated time.
  DemoPace(const SimTime& time, double factor);

  // Sleeps until the wall clock reaches the simulated time's wall-clock moment; returns
  // early, within a slice of 20 ms, once stop_requested() holds. Where the wall clock is
  // already further ahead than kForgivenLag (the operator thought over a question, the host
  // was busy) the pace starts again from here instead of racing to catch up.
  void hold();

  static constexpr std::chrono::milliseconds kForgivenLag{500};

 private:
  const SimTime& time_;
  double factor_;
  std::chrono::steady_clock::time_point start_wall_;
  std::int64_t start_sim_ns_;
};
