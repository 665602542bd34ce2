/*
 * Files each fall's lateness in a histogram of fixed bins and later walks it upwards to answer
 * quantiles. Missed periods, and stalls in part, come from comparing a report with the one before
 * it, where -1 stands for no predecessor.
 */
#include "instrument/sim/edge_lateness_recorder.h"

#include <algorithm>
#include <cmath>

namespace {
// Keeps a share that should give a whole rank (0.5 of 10) from rounding up to the next one.
constexpr double rank_tolerance = 1e-9;
}  // namespace

void EdgeLatenessRecorder::fall_seen(std::int64_t period, std::int64_t lateness_ns) {
  lateness_ns = std::max<std::int64_t>(lateness_ns, 0);
  // 250 ns lands in bin 2; 2.5 ms or more goes to the extra last element.
  const std::int64_t bin = std::min<std::int64_t>(lateness_ns / bin_width_ns, bin_count);
  ++bins_[static_cast<std::size_t>(bin)];
  ++falls_;
  max_lateness_ns_ = std::max(max_lateness_ns_, lateness_ns);
  // Going from period 3 to 6 misses 2; after a restart, a first fall in period 0 misses none.
  if (period > last_period_ + 1) missed_periods_ += period - last_period_ - 1;
  last_period_ = period;
}

void EdgeLatenessRecorder::masked_read(std::int64_t asked_ns, std::int64_t due_ns,
                                       std::int64_t returned_ns) {
  // Counted from the later of the two, so time spent waiting for the edge is no loss.
  std::int64_t lost_ns = returned_ns - std::max(asked_ns, due_ns);
  if (last_masked_return_ns_ >= 0) lost_ns = std::max(lost_ns, asked_ns - last_masked_return_ns_);
  if (lost_ns > stall_threshold_ns) {
    ++stalls_;
    longest_stall_ns_ = std::max(longest_stall_ns_, lost_ns);
  }
  last_masked_return_ns_ = returned_ns;
}

void EdgeLatenessRecorder::clear() {
  bins_.fill(0);
  falls_ = 0;
  missed_periods_ = 0;
  max_lateness_ns_ = 0;
  last_period_ = -1;
  stalls_ = 0;
  longest_stall_ns_ = 0;
  last_masked_return_ns_ = -1;
}

std::int64_t EdgeLatenessRecorder::lateness_quantile_ns(double share) const {
  if (falls_ == 0) return 0;
  const auto wanted = static_cast<double>(falls_) * std::clamp(share, 0.0, 1.0);
  const std::int64_t rank = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(std::ceil(wanted - rank_tolerance)), 1, falls_);
  std::int64_t seen = 0;
  for (int bin = 0; bin < bin_count; ++bin) {
    seen += bins_[static_cast<std::size_t>(bin)];
    // With a maximum of 250 ns, bin 2 gives 250 rather than its upper edge of 300.
    if (seen >= rank) return std::min((bin + 1) * bin_width_ns, max_lateness_ns_);
  }
  return max_lateness_ns_;
}
