#pragma once
// Simulated time, an integer count of nanoseconds shared by the simulated instrument and the
// simulated clock. Fast mode: time moves only when someone advances it, so a wait jumps
// straight to the next event. Realtime mode: time is the steady clock's elapsed time since
// construction times a speed factor, and advancing waits for the wall clock to get there.
#include <chrono>
#include <cstdint>
#include <optional>

class SimTime {
 public:
  // Fast mode, starting at 0.
  SimTime() = default;
  // Realtime mode: simulated ns = wall-clock ns elapsed since construction x speed_factor
  // (> 0; 1 for a person at the keyboard).
  static SimTime realtime(double speed_factor);

  std::int64_t now_ns() const { return fast_ ? fast_now_ns_ : wall_now_ns(); }
  // Fast: adds. Realtime: sleeps while far off, then spins on the steady clock for the last
  // spin_window_ns of wall time, until the wall clock reaches the new time.
  void advance_by_ns(std::int64_t delta_ns) {
    if (delta_ns <= 0) return;
    if (fast_) {
      fast_now_ns_ += delta_ns;
    } else {
      advance_to_ns(wall_now_ns() + delta_ns);
    }
  }
  // As advance_by_ns; a time in the past leaves the time unchanged.
  void advance_to_ns(std::int64_t target_ns) { advance_to_ns(target_ns, spin_window_ns_); }
  // The same with a spin window of its own for this wait.
  void advance_to_ns(std::int64_t target_ns, std::int64_t spin_window_ns) {
    if (!fast_) {
      wait_until_ns(target_ns, spin_window_ns);
    } else if (target_ns > fast_now_ns_) {
      fast_now_ns_ = target_ns;
    }
  }
  bool fast() const { return fast_; }
  // Realtime at the instrument's pace or slower: sleeps on the wall clock until the
  // simulated time reads target_ns and answers the simulated time on waking (none when it
  // is too close for a sleep). Fast, or faster than the instrument: none, and time stays
  // where it is.
  std::optional<std::int64_t> sleep_until_ns(std::int64_t target_ns) const;
  double speed_factor() const { return speed_factor_; }

  // Realtime: how much wall time before a target a wait stops sleeping and spins. A sleep
  // may end late by the scheduler's wake-up time: 1 ms covers a time-shared thread on an
  // idle host; under FIFO scheduling a shorter window lets the thread sleep for part of
  // even an 800 Hz pacer period.
  static constexpr std::int64_t default_spin_window_ns = 1'000'000;
  void set_spin_window_ns(std::int64_t window_ns) { spin_window_ns_ = window_ns; }
  std::int64_t spin_window_ns() const { return spin_window_ns_; }

 private:
  std::int64_t wall_now_ns() const;
  // Realtime: sleeps, then spins, until the wall clock reaches target_ns.
  void wait_until_ns(std::int64_t target_ns, std::int64_t spin_window_ns) const;

  bool fast_ = true;
  double speed_factor_ = 1;
  std::int64_t fast_now_ns_ = 0;
  std::int64_t spin_window_ns_ = default_spin_window_ns;
  std::chrono::steady_clock::time_point wall_start_{};
};
