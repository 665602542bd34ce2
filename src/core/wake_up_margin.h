#pragma once
// How long before the pacer's next fall a wait stops sleeping and starts polling: a sleep
// ends late by the host's wake-up time, so the margin follows the largest wake-up lateness
// seen lately, with room to spare, and stays within fixed bounds. A margin too short
// wakes after the fall (a lost period, caught and repeated); one too long only polls
// longer. Integer only: it runs between two pacer waits.
#include <algorithm>
#include <cstdint>

class WakeUpMargin {
 public:
  // At least a few polls of the timer output (a port access costs 0.5 to 3.4 us) plus
  // what the last fall was seen late, which the next prediction carries.
  static constexpr std::int64_t min_margin_ns = 30'000;
  // Beyond this a sleep saves little of an 800 Hz period, and a host that wakes later
  // still cannot keep the instrument's time anyway.
  static constexpr std::int64_t max_margin_ns = 500'000;
  // The peak forgets 1/decay_wakes of itself at every wake-up: a stall's trace is gone
  // after a few hundred waits (well under a second at 800 Hz).
  static constexpr std::int64_t decay_wakes = 256;
  static constexpr std::int64_t spare_ns = 10'000;

  // The margin for the next sleep: one and a half times the peak lateness plus a spare,
  // within the bounds. Before any wake-up was seen it is the largest.
  std::int64_t margin_ns() const {
    return std::clamp(peak_ns_ + peak_ns_ / 2 + spare_ns, min_margin_ns, max_margin_ns);
  }
  // A sleep meant to end at target_ns ended at woke_ns.
  void woke(std::int64_t target_ns, std::int64_t woke_ns) {
    const std::int64_t late_ns = std::max<std::int64_t>(woke_ns - target_ns, 0);
    peak_ns_ = std::max(late_ns, peak_ns_ - peak_ns_ / decay_wakes);
  }

 private:
  std::int64_t peak_ns_ = max_margin_ns;
};
