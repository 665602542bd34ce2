/*
 * Holds a simulated run back to wall-clock speed by sleeping against a fixed pair of start
 * moments, so one hold's oversleep shortens the next instead of adding up.
 */
#include "platform/demo_pace.h"

#include <algorithm>
#include <thread>

#include "instrument/sim/sim_time.h"
#include "platform/stop_request.h"

namespace {
// A stop request is seen within this much of a long hold.
constexpr std::chrono::milliseconds kStopSlice{20};
}  // namespace

DemoPace::DemoPace(const SimTime& time, double factor)
    : time_(time),
      factor_(factor),
      start_wall_(std::chrono::steady_clock::now()),
      start_sim_ns_(time.now_ns()) {}

void DemoPace::hold() {
  const std::int64_t sim_ns = time_.now_ns();
  // With factor 10, 5 s simulated since the start pair fall due 0.5 s of wall time after it.
  const auto due = start_wall_ + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                     static_cast<double>(sim_ns - start_sim_ns_) / factor_));
  auto now = std::chrono::steady_clock::now();
  if (now - due > kForgivenLag) {
    // Both starts move together; moving one alone would shift every later due time.
    start_wall_ = now;
    start_sim_ns_ = sim_ns;
    return;
  }
  while (now < due && !stop_requested()) {
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(due - now, kStopSlice));
    now = std::chrono::steady_clock::now();
  }
}
