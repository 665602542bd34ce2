#include "instrument/sim/sim_time.h"

#include <stdexcept>
#include <thread>

namespace {
// Below this much wall time left, spin instead of sleeping: a sleep overshoots by about
// the scheduler's tick.
constexpr std::int64_t spin_below_wall_ns = 2'000'000;
}  // namespace

SimTime SimTime::realtime(double speed_factor) {
  if (!(speed_factor > 0)) throw std::invalid_argument("speed factor must be positive");
  SimTime time;
  time.fast_ = false;
  time.speed_factor_ = speed_factor;
  time.wall_start_ = std::chrono::steady_clock::now();
  return time;
}

std::int64_t SimTime::wall_now_ns() const {
  const auto elapsed = std::chrono::steady_clock::now() - wall_start_;
  const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return static_cast<std::int64_t>(static_cast<double>(wall_ns) * speed_factor_);
}

void SimTime::advance_to_ns(std::int64_t target_ns) {
  if (fast_) {
    if (target_ns > fast_now_ns_) fast_now_ns_ = target_ns;
    return;
  }
  for (;;) {
    const std::int64_t left_ns = target_ns - now_ns();
    if (left_ns <= 0) return;
    const auto left_wall_ns =
        static_cast<std::int64_t>(static_cast<double>(left_ns) / speed_factor_);
    if (left_wall_ns > spin_below_wall_ns) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(left_wall_ns - spin_below_wall_ns / 2));
    } else {
      std::this_thread::yield();
    }
  }
}
