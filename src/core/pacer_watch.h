#pragma once
// What the pacer sees of its own falling edges on the instrument's monotonic clock (the
// wall clock with real ports, simulated time with the simulator). Nothing on a Linux host
// can mask interrupts, so a converter sequence may lose pacer periods (a stall, a
// throttled real-time thread, a stopped process) or be late by less than a period; the
// watch tells each sequence whether it lost one or went over the timing budget of its
// kind, and keeps the run's lateness figures by kind. Fixed-size and integer only: it runs
// between two pacer waits and never allocates.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/timing_budget.h"
#include "core/wake_up_margin.h"

// The lateness of many waits: a count, the maximum and a histogram for the quantiles.
class LatenessFigures {
 public:
  // Lateness is counted in fine bins up to fine_range_ns, then in coarse bins up to
  // coarse_range_ns (two periods of the 800 Hz pacer); beyond that only the count and the
  // maximum are kept.
  static constexpr std::int64_t fine_bin_ns = 100;
  static constexpr std::int64_t fine_range_ns = 100'000;
  static constexpr std::int64_t coarse_bin_ns = 10'000;
  static constexpr std::int64_t coarse_range_ns = 2'500'000;

  void record(std::int64_t lateness_ns) {
    lateness_ns = std::max<std::int64_t>(lateness_ns, 0);
    std::size_t bin = fine_bins + coarse_bins;  // beyond the range
    if (lateness_ns < fine_range_ns)
      bin = static_cast<std::size_t>(lateness_ns / fine_bin_ns);
    else if (lateness_ns < coarse_range_ns)
      bin = fine_bins + static_cast<std::size_t>((lateness_ns - fine_range_ns) / coarse_bin_ns);
    ++bins_[bin];
    ++count_;
    max_ns_ = std::max(max_ns_, lateness_ns);
  }
  std::int64_t count() const { return count_; }
  std::int64_t max_ns() const { return max_ns_; }
  // The lateness that at least share (0 < share <= 1) of the waits did not exceed, as the
  // upper edge of its bin and never above the maximum; 0 before any wait.
  std::int64_t quantile_ns(double share) const {
    if (count_ == 0) return 0;
    const double wanted = static_cast<double>(count_) * std::clamp(share, 0.0, 1.0);
    // The tolerance keeps a share that gives a whole rank from rounding up to the next.
    const std::int64_t rank =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(wanted - 1e-9)), 1, count_);
    std::int64_t seen = 0;
    for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
      seen += bins_[bin];
      if (seen >= rank) return std::min(bin_upper_edge_ns(bin), max_ns_);
    }
    return max_ns_;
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

  std::int64_t count_ = 0;
  std::int64_t max_ns_ = 0;
  std::array<std::int64_t, fine_bins + coarse_bins + 1> bins_{};
};

// Why a sequence was broken and run again.
enum class SequenceFault : std::size_t { none, lost_period, over_budget };

class PacerWatch {
 public:
  // The gate opened at now_ns for a sequence of this kind; the output first falls half a
  // period later, then once every period_ns.
  void sequence_started(std::int64_t now_ns, std::int64_t period_ns, SequenceKind kind) {
    period_ns_ = period_ns;
    kind_ = kind;
    gate_ns_ = now_ns;
    edge_ns_ = now_ns - period_ns / 2;
    fault_ = SequenceFault::none;
    sequence_lateness_ns_ = 0;
    window_open_ns_ = -1;
    window_stretch_ns_ = 0;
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
      fault_ = SequenceFault::lost_period;
    }
    // The fall is never later than the wait that saw it; a wait that saw it late keeps
    // the count of whole periods.
    edge_ns_ = std::min(now_ns, due_ns);
    const std::int64_t lateness_ns = std::max<std::int64_t>(now_ns - edge_ns_, 0);
    sequence_lateness_ns_ = std::max(sequence_lateness_ns_, lateness_ns);
    all_.record(lateness_ns);
    by_kind_[index(kind_)].record(lateness_ns);
  }

  // A field reading's converter window opened at now_ns (just after the gate), and closed
  // at now_ns (just after the last wait). Its stretch is how much longer it stayed open
  // than the span from the gate to the last fall it was meant to end at.
  void window_opened(std::int64_t now_ns) { window_open_ns_ = now_ns; }
  void window_closed(std::int64_t now_ns) {
    if (window_open_ns_ >= 0)
      window_stretch_ns_ = (now_ns - edge_ns_) - (window_open_ns_ - gate_ns_);
  }

  // The sequence ends at now_ns (before the gate closes): work after the last wait that
  // outlasts a period has let the next fall pass, which is a lost period as well. An
  // intact sequence over the budget of its kind is broken too.
  void sequence_ended(std::int64_t now_ns) {
    if (now_ns - edge_ns_ >= period_ns_) {
      lost_periods_ += (now_ns - edge_ns_) / period_ns_;
      fault_ = SequenceFault::lost_period;
    }
    if (fault_ == SequenceFault::none &&
        std::max(sequence_lateness_ns_, window_stretch_ns_) > timing_budget::budget_ns(kind_)) {
      if (budgets_enforced_)
        fault_ = SequenceFault::over_budget;
      else
        ++over_budget_kept_[index(kind_)];
    }
    if (fault_ == SequenceFault::none)
      kept_lateness_ns_ = std::max(kept_lateness_ns_, sequence_lateness_ns_);
    ++broken_[index(fault_)][index(kind_)];
  }

  // Off: a sequence over its budget is counted, not broken. For a clock that runs faster
  // than the instrument (the simulator at a factor of the wall clock), where the host's
  // lateness grows by the factor and no host keeps the budgets.
  void enforce_budgets(bool enforced) { budgets_enforced_ = enforced; }
  bool budgets_enforced() const { return budgets_enforced_; }
  // Sequences of a kind over budget and kept, while budgets were not enforced.
  std::int64_t over_budget_kept(SequenceKind kind) const { return over_budget_kept_[index(kind)]; }

  // The sequence since sequence_started lost no period and kept its budget.
  bool sequence_intact() const { return fault_ == SequenceFault::none; }
  SequenceFault sequence_fault() const { return fault_; }
  // Its largest lateness of a wait so far, and a field reading's window stretch.
  std::int64_t sequence_lateness_ns() const { return sequence_lateness_ns_; }
  std::int64_t window_stretch_ns() const { return window_stretch_ns_; }

  // The largest lateness of the sequences kept (intact) since the last mark: what the
  // numbers of a measured point went through.
  std::int64_t kept_lateness_ns() const { return kept_lateness_ns_; }
  void mark_kept_lateness() { kept_lateness_ns_ = 0; }

  // When the next pacer wait may sleep until: the margin before the fall it expects.
  std::int64_t sleep_target_ns() const { return edge_ns_ + period_ns_ - wake_up_.margin_ns(); }
  // A pacer wait's sleep meant to end at target_ns ended at woke_ns.
  void woke(std::int64_t target_ns, std::int64_t woke_ns) { wake_up_.woke(target_ns, woke_ns); }

  // Figures of the whole run, and of each kind of sequence.
  std::int64_t waits() const { return all_.count(); }
  std::int64_t lost_periods() const { return lost_periods_; }
  std::int64_t max_lateness_ns() const { return all_.max_ns(); }
  std::int64_t lateness_quantile_ns(double share) const { return all_.quantile_ns(share); }
  const LatenessFigures& lateness(SequenceKind kind) const { return by_kind_[index(kind)]; }
  // Sequences of a kind ended with a fault (none: the intact ones).
  std::int64_t sequences(SequenceFault fault, SequenceKind kind) const {
    return broken_[index(fault)][index(kind)];
  }
  std::int64_t broken_sequences(SequenceFault fault) const {
    std::int64_t total = 0;
    for (const std::int64_t n : broken_[index(fault)]) total += n;
    return total;
  }

 private:
  template <class Enum>
  static constexpr std::size_t index(Enum e) {
    return static_cast<std::size_t>(e);
  }

  WakeUpMargin wake_up_;
  bool budgets_enforced_ = true;
  std::array<std::int64_t, kSequenceKinds> over_budget_kept_{};
  std::int64_t period_ns_ = 1;
  SequenceKind kind_ = SequenceKind::dac_load;
  std::int64_t gate_ns_ = 0;
  std::int64_t edge_ns_ = 0;  // the last fall seen
  SequenceFault fault_ = SequenceFault::none;
  std::int64_t sequence_lateness_ns_ = 0;
  std::int64_t window_open_ns_ = -1;
  std::int64_t window_stretch_ns_ = 0;
  std::int64_t kept_lateness_ns_ = 0;
  std::int64_t lost_periods_ = 0;
  LatenessFigures all_;
  std::array<LatenessFigures, kSequenceKinds> by_kind_{};
  std::array<std::array<std::int64_t, kSequenceKinds>, 3> broken_{};
};
