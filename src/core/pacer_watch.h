#pragma once
// What the pacer sees of its own falling edges on the instrument's monotonic clock (the
// wall clock with real ports, simulated time with the simulator). Nothing on a Linux host
// can mask interrupts, so a converter sequence may lose pacer periods (a stall, a
// throttled real-time thread, a stopped process); the watch tells each sequence whether
// it lost one, and keeps the run's lateness figures. Fixed-size and integer only: it runs
// between two pacer waits and never allocates.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/wake_up_margin.h"

class PacerWatch {
 public:
  // Lateness is counted in fine bins up to fine_range_ns, then in coarse bins up to
  // coarse_range_ns (two periods of the 800 Hz pacer); beyond that only the count and the
  // maximum are kept.
  static constexpr std::int64_t fine_bin_ns = 100;
  static constexpr std::int64_t fine_range_ns = 100'000;
  static constexpr std::int64_t coarse_bin_ns = 10'000;
  static constexpr std::int64_t coarse_range_ns = 2'500'000;

  // The gate opened at now_ns; the output first falls half a period later, then once
  // every period_ns.
  void sequence_started(std::int64_t now_ns, std::int64_t period_ns) {
    period_ns_ = period_ns;
    edge_ns_ = now_ns - period_ns / 2;
    lost_ = false;
  }

  // A pacer wait returned at now_ns. On time it returns at the fall it was due at, or up
  // to half a period after it (the output is low for half a period); a wait entered after
  // its fall returns a whole period later or more: periods were lost.
  void wait_returned(std::int64_t now_ns) {
    std::int64_t due_ns = edge_ns_ + period_ns_;
    const std::int64_t after_due_ns = now_ns - due_ns;
    if (after_due_ns >= period_ns_ - period_ns_ / 4) {
      const std::int64_t lost = (after_due_ns + period_ns_ / 4) / period_ns_;
      lost_periods_ += lost;
      due_ns += lost * period_ns_;
      lost_ = true;
    }
    // The fall is never later than the wait that saw it; a wait that saw it late keeps
    // the count of whole periods.
    edge_ns_ = std::min(now_ns, due_ns);
    record_lateness(now_ns - edge_ns_);
  }

  // The sequence ends at now_ns (before the gate closes): work after the last wait that
  // outlasts a period has let the next fall pass, which is a lost period as well.
  void sequence_ended(std::int64_t now_ns) {
    if (now_ns - edge_ns_ >= period_ns_) {
      lost_periods_ += (now_ns - edge_ns_) / period_ns_;
      lost_ = true;
    }
  }

  // When the next pacer wait may sleep until: the margin before the fall it expects.
  std::int64_t sleep_target_ns() const { return edge_ns_ + period_ns_ - wake_up_.margin_ns(); }
  // A pacer wait's sleep meant to end at target_ns ended at woke_ns.
  void woke(std::int64_t target_ns, std::int64_t woke_ns) { wake_up_.woke(target_ns, woke_ns); }

  // The sequence since sequence_started lost no period.
  bool sequence_intact() const { return !lost_; }

  // Figures of the whole run.
  std::int64_t waits() const { return waits_; }
  std::int64_t lost_periods() const { return lost_periods_; }
  std::int64_t max_lateness_ns() const { return max_lateness_ns_; }
  // The lateness that at least share (0 < share <= 1) of the waits did not exceed, as the
  // upper edge of its bin and never above the maximum; 0 before any wait.
  std::int64_t lateness_quantile_ns(double share) const {
    if (waits_ == 0) return 0;
    const double wanted = static_cast<double>(waits_) * std::clamp(share, 0.0, 1.0);
    // The tolerance keeps a share that gives a whole rank from rounding up to the next.
    const std::int64_t rank =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(wanted - 1e-9)), 1, waits_);
    std::int64_t seen = 0;
    for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
      seen += bins_[bin];
      if (seen >= rank) return std::min(bin_upper_edge_ns(bin), max_lateness_ns_);
    }
    return max_lateness_ns_;
  }

 private:
  static constexpr std::size_t fine_bins = fine_range_ns / fine_bin_ns;
  static constexpr std::size_t coarse_bins = (coarse_range_ns - fine_range_ns) / coarse_bin_ns;

  static std::int64_t bin_upper_edge_ns(std::size_t bin) {
    if (bin < fine_bins) return static_cast<std::int64_t>(bin + 1) * fine_bin_ns;
    if (bin < fine_bins + coarse_bins)
      return fine_range_ns + static_cast<std::int64_t>(bin - fine_bins + 1) * coarse_bin_ns;
    return std::numeric_limits<std::int64_t>::max();  // beyond the range: the maximum
  }

  void record_lateness(std::int64_t lateness_ns) {
    lateness_ns = std::max<std::int64_t>(lateness_ns, 0);
    std::size_t bin = fine_bins + coarse_bins;  // beyond the range
    if (lateness_ns < fine_range_ns)
      bin = static_cast<std::size_t>(lateness_ns / fine_bin_ns);
    else if (lateness_ns < coarse_range_ns)
      bin = fine_bins + static_cast<std::size_t>((lateness_ns - fine_range_ns) / coarse_bin_ns);
    ++bins_[bin];
    ++waits_;
    max_lateness_ns_ = std::max(max_lateness_ns_, lateness_ns);
  }

  WakeUpMargin wake_up_;
  std::int64_t period_ns_ = 1;
  std::int64_t edge_ns_ = 0;  // the last fall seen
  bool lost_ = false;
  std::int64_t waits_ = 0;
  std::int64_t lost_periods_ = 0;
  std::int64_t max_lateness_ns_ = 0;
  std::array<std::int64_t, fine_bins + coarse_bins + 1> bins_{};
};
