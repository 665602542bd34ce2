#pragma once
// How late the program sees the pacer's falling edges when simulated time follows the wall
// clock, and what it missed. The simulated instrument reports to it from its reads of port
// 0x61 and changes nothing the program reads. Everything is preallocated: recording costs
// a few additions and never allocates, so it may run between two pacer waits.
#include <array>
#include <cstdint>

class EdgeLatenessRecorder {
 public:
  // Lateness is counted in bins this wide; beyond the last bin only the count and the
  // maximum are kept.
  static constexpr std::int64_t bin_width_ns = 100;
  static constexpr int bin_count = 25'000;  // 2.5 ms: two periods of the 800 Hz pacer
  // This much wall time lost with interrupts masked means the processor was taken away
  // from the program (real-time throttling, other load): between one read of 0x61 and the
  // next, or between the edge a read waited for and its return.
  static constexpr std::int64_t stall_threshold_ns = 5'000'000;

  // The pacer was (re)programmed or its gate changed: period numbers start again at 0 and
  // the next fall seen is the first of a new run.
  void pacer_restarted() { last_period_ = -1; }
  // The program read the output low after reading it high: the wait that saw it returns.
  // period is the number of the output period now under way (0 = the first since the
  // pacer started), lateness_ns the wall time since the fall the wait was waiting for.
  // Every period between the last fall seen and this one passed without a wait: missed.
  void fall_seen(std::int64_t period, std::int64_t lateness_ns);
  // A sequence started (interrupts masked): the stall watch starts afresh.
  void sequence_started() { last_masked_return_ns_ = -1; }
  // A read of 0x61 with interrupts masked, in wall time: asked at asked_ns, due at due_ns
  // (the output edge it waited for, or asked_ns), returned at returned_ns. A stall is a gap
  // over the threshold since the previous read returned, or a return that late after due.
  void masked_read(std::int64_t asked_ns, std::int64_t due_ns, std::int64_t returned_ns);
  // Forgets everything recorded.
  void clear();

  std::int64_t falls() const { return falls_; }
  std::int64_t missed_periods() const { return missed_periods_; }
  std::int64_t max_lateness_ns() const { return max_lateness_ns_; }
  // The lateness that at least share (0 < share <= 1) of the falls did not exceed, as the
  // upper edge of its bin and never above the maximum; 0 before any fall.
  std::int64_t lateness_quantile_ns(double share) const;
  std::int64_t stalls() const { return stalls_; }
  std::int64_t longest_stall_ns() const { return longest_stall_ns_; }

 private:
  std::array<std::int64_t, bin_count + 1> bins_{};  // the last one holds all beyond the range
  std::int64_t falls_ = 0;
  std::int64_t missed_periods_ = 0;
  std::int64_t max_lateness_ns_ = 0;
  std::int64_t last_period_ = -1;
  std::int64_t stalls_ = 0;
  std::int64_t longest_stall_ns_ = 0;
  std::int64_t last_masked_return_ns_ = -1;
};
