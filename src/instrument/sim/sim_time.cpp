#include "instrument/sim/sim_time.h"

#include <cmath>
#include <stdexcept>
#include <thread>

#include "instrument/monotonic_sleep.h"

namespace {
// A sleep shorter than this costs more in waking up than it gives back.
constexpr std::int64_t min_sleep_ns = 20'000;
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

void SimTime::wait_until_ns(std::int64_t target_ns, std::int64_t spin_window_ns) const {
  for (;;) {
    const std::int64_t left_ns = target_ns - now_ns();
    if (left_ns <= 0) return;
    const auto left_wall_ns =
        static_cast<std::int64_t>(static_cast<double>(left_ns) / speed_factor_);
    // Sleep while there is more than the window left; the window itself is spun, since a
    // sleep overshoots by the scheduler's wake-up time and even a yield may hand the
    // processor away for a whole time slice.
    if (left_wall_ns > spin_window_ns + min_sleep_ns)
      std::this_thread::sleep_for(std::chrono::nanoseconds(left_wall_ns - spin_window_ns));
  }
}

std::optional<std::int64_t> SimTime::sleep_until_ns(std::int64_t target_ns) const {
  // Faster than the instrument, a host's wake-up lateness grows by the factor in simulated
  // time beyond what the pacer's margin allows for: such a run keeps the spinning waits.
  if (fast_ || speed_factor_ > 1) return std::nullopt;
  // The steady clock is CLOCK_MONOTONIC: the wall start is a point on it.
  const std::int64_t start_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(wall_start_.time_since_epoch()).count();
  const auto wall_target_ns =
      start_ns + std::llround(static_cast<double>(target_ns) / speed_factor_);
  if (!sleep_until_monotonic_ns(wall_target_ns)) return std::nullopt;
  return now_ns();
}
