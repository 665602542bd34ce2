// The pacer's watch of its own edges: when a wait tells of a lost period, and the lateness
// figures of a run.
#include "core/pacer_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

constexpr std::int64_t kPeriod = 1'000'000;
constexpr std::int64_t kStart = 5'000'000'000;
// The first fall comes half a period after the gate opens.
constexpr std::int64_t kFirstFall = kStart + kPeriod / 2;

struct WaitCase {
  const char* what;
  std::int64_t after_due_ns;  // when the second wait returns, after the fall it was due at
  bool intact;
  std::int64_t lost;
};

TEST(PacerWatch, AWaitThatReturnsAWholePeriodLateHasLostPeriods) {
  const WaitCase cases[] = {
      {"at the fall", 0, true, 0},
      {"seen late in the low half", 4 * kPeriod / 10, true, 0},
      {"early on a fast clock", -kPeriod / 100, true, 0},
      {"at the next fall", kPeriod, false, 1},
      {"just before the next fall, the clock a little slow", kPeriod - kPeriod / 100, false, 1},
      {"stopped for two periods and more", 2 * kPeriod + kPeriod / 3, false, 2},
  };
  for (const WaitCase& c : cases) {
    auto watch = std::make_unique<PacerWatch>();
    watch->sequence_started(kStart, kPeriod, SequenceKind::dac_load);
    watch->wait_returned(kFirstFall);
    watch->wait_returned(kFirstFall + kPeriod + c.after_due_ns);
    watch->sequence_ended(kFirstFall + kPeriod + c.after_due_ns + 1000);
    EXPECT_EQ(watch->sequence_intact(), c.intact) << c.what;
    EXPECT_EQ(watch->lost_periods(), c.lost) << c.what;
    EXPECT_EQ(watch->waits(), 2) << c.what;
  }
}

// A late wait does not move the edges: the waits after it are judged against the timer's
// falls, not against the late return.
TEST(PacerWatch, LatenessIsFromTheFallAndDoesNotCarryOver) {
  auto watch = std::make_unique<PacerWatch>();
  watch->sequence_started(kStart, kPeriod, SequenceKind::dac_load);
  watch->wait_returned(kFirstFall + 300'000);  // 0.3 period late
  watch->wait_returned(kFirstFall + kPeriod + 200);
  watch->wait_returned(kFirstFall + 2 * kPeriod + 100);
  watch->sequence_ended(kFirstFall + 2 * kPeriod + 5000);
  EXPECT_TRUE(watch->sequence_intact());
  EXPECT_EQ(watch->max_lateness_ns(), 300'000);
  EXPECT_EQ(watch->lateness_quantile_ns(0.5), 300);  // bins of 100 ns, upper edge
}

TEST(PacerWatch, WorkAfterTheLastWaitThatOutlastsAPeriodBreaksTheSequence) {
  auto watch = std::make_unique<PacerWatch>();
  watch->sequence_started(kStart, kPeriod, SequenceKind::dac_load);
  watch->wait_returned(kFirstFall);
  watch->sequence_ended(kFirstFall + kPeriod + 1);
  EXPECT_FALSE(watch->sequence_intact());
  EXPECT_EQ(watch->lost_periods(), 1);

  // The next sequence starts whole, and the run keeps its count.
  watch->sequence_started(kStart + 10 * kPeriod, kPeriod, SequenceKind::dac_load);
  EXPECT_TRUE(watch->sequence_intact());
  watch->wait_returned(kStart + 10 * kPeriod + kPeriod / 2);
  watch->sequence_ended(kStart + 10 * kPeriod + kPeriod / 2 + 10'000);
  EXPECT_TRUE(watch->sequence_intact());
  EXPECT_EQ(watch->lost_periods(), 1);
}

TEST(PacerWatch, QuantilesAreUpperBinEdgesNeverAboveTheMaximum) {
  auto watch = std::make_unique<PacerWatch>();
  EXPECT_EQ(watch->lateness_quantile_ns(0.5), 0);
  // 1000 waits 150 ns late, 9 at 50 us, one at 400 us (a coarse bin), one beyond the range.
  const std::int64_t period = 10'000'000;
  watch->sequence_started(0, period, SequenceKind::dac_load);
  std::int64_t fall = period / 2;
  const auto wait_late = [&](std::int64_t late_ns) {
    watch->wait_returned(fall + late_ns);
    fall += period;
  };
  for (int i = 0; i < 1000; ++i) wait_late(150);
  for (int i = 0; i < 9; ++i) wait_late(50'000);
  wait_late(400'000);
  wait_late(3'000'000);
  EXPECT_EQ(watch->waits(), 1011);
  EXPECT_EQ(watch->lateness_quantile_ns(0.5), 200);
  EXPECT_EQ(watch->lateness_quantile_ns(0.999), 410'000);
  EXPECT_EQ(watch->lateness_quantile_ns(1.0), 3'000'000);
  EXPECT_EQ(watch->max_lateness_ns(), 3'000'000);
  EXPECT_EQ(watch->lost_periods(), 0);
}

// Short of a lost period a sequence may still be too late for its number: one wait over
// the budget of its kind, or a field reading's window held open too long, breaks it.
TEST(PacerWatch, ASequenceOverTheBudgetOfItsKindIsBroken) {
  const std::int64_t acquisition = timing_budget::acquisition_ns;
  const std::int64_t window = timing_budget::field_window_ns;
  const struct {
    const char* what;
    SequenceKind kind;
    std::int64_t late_ns;     // of the middle wait
    std::int64_t stretch_ns;  // the window closed this long after the last fall
    SequenceFault fault;
  } cases[] = {
      {"acquisition just under", SequenceKind::acquisition, acquisition - 500, 0,
       SequenceFault::none},
      {"acquisition just over", SequenceKind::acquisition, acquisition + 500, 0,
       SequenceFault::over_budget},
      {"field reading, window just under", SequenceKind::field_reading, 0, window - 500,
       SequenceFault::none},
      {"field reading, window just over", SequenceKind::field_reading, 0, window + 500,
       SequenceFault::over_budget},
      {"field reading, one wait over", SequenceKind::field_reading, window + 500, 0,
       SequenceFault::over_budget},
      {"DAC load far later", SequenceKind::dac_load, kPeriod / 2, 0, SequenceFault::none},
  };
  for (const auto& c : cases) {
    auto watch = std::make_unique<PacerWatch>();
    watch->sequence_started(kStart, kPeriod, c.kind);
    watch->window_opened(kStart + 2000);
    watch->wait_returned(kFirstFall);
    watch->wait_returned(kFirstFall + kPeriod + c.late_ns);
    const std::int64_t last_fall = kFirstFall + 2 * kPeriod;
    watch->wait_returned(last_fall);
    watch->window_closed(last_fall + 2000 + c.stretch_ns);
    watch->sequence_ended(last_fall + 2000 + c.stretch_ns);
    EXPECT_EQ(watch->sequence_fault(), c.fault) << c.what;
    EXPECT_EQ(watch->sequence_intact(), c.fault == SequenceFault::none) << c.what;
    EXPECT_EQ(watch->sequences(c.fault, c.kind), 1) << c.what;
    EXPECT_EQ(watch->lost_periods(), 0) << c.what;
    // Only a sequence kept counts toward the point's largest lateness.
    EXPECT_EQ(watch->kept_lateness_ns(), c.fault == SequenceFault::none ? c.late_ns : 0) << c.what;
  }
}

// On a clock faster than the instrument the budgets are not held: a late sequence is kept
// and counted, a lost period still breaks it.
TEST(PacerWatch, BudgetsNotEnforcedCountWhatIsOverAndKeepIt) {
  auto watch = std::make_unique<PacerWatch>();
  watch->enforce_budgets(false);
  watch->sequence_started(kStart, kPeriod, SequenceKind::acquisition);
  watch->wait_returned(kFirstFall + timing_budget::acquisition_ns + 1000);
  watch->sequence_ended(kFirstFall + timing_budget::acquisition_ns + 2000);
  EXPECT_TRUE(watch->sequence_intact());
  EXPECT_EQ(watch->over_budget_kept(SequenceKind::acquisition), 1);
  EXPECT_EQ(watch->broken_sequences(SequenceFault::over_budget), 0);

  watch->sequence_started(kStart, kPeriod, SequenceKind::acquisition);
  watch->wait_returned(kFirstFall + 2 * kPeriod);
  watch->sequence_ended(kFirstFall + 2 * kPeriod);
  EXPECT_EQ(watch->sequence_fault(), SequenceFault::lost_period);
}

}  // namespace
