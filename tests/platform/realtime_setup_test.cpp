// The end-of-run report of the pacer's timing: quiet figures when every period was kept, a
// warning that says what was lost otherwise, and the count of repeated sequences.
#include "platform/realtime_setup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PacerTimingReport, EachKindAgainstItsOwnPeriodAndBudget) {
  auto watch = std::make_unique<PacerWatch>();
  EXPECT_TRUE(pacer_timing_report(*watch).empty());  // no sequence ran

  constexpr std::int64_t period = 1'250'000;
  watch->sequence_started(0, period, SequenceKind::acquisition);
  std::int64_t fall = period / 2;
  for (int i = 0; i < 1000; ++i, fall += period) watch->wait_returned(fall + 150);
  watch->wait_returned(fall + 125'000);
  watch->sequence_ended(fall + 130'000);
  // A DAC load whose one wait is 10 ms late: no budget short of a lost period.
  constexpr std::int64_t dac_period = 25'000'000;
  watch->sequence_started(0, dac_period, SequenceKind::dac_load);
  watch->wait_returned(dac_period / 2 + 10'000'000);
  watch->sequence_ended(dac_period / 2 + 10'000'000);
  const std::vector<std::string> clean = pacer_timing_report(*watch);
  ASSERT_EQ(clean.size(), 3u);
  EXPECT_EQ(clean[0],
            "pacer, acquisitions (800 Hz, period 1250.0 us, budget 38.0 us): 1001 edges seen, "
            "late by median 0.2 us (0.0 %), 99.9 % within 0.2 us (0.0 %), at most 125.0 us "
            "(10.0 %); 1 sequence(s) over budget");
  EXPECT_EQ(clean[1],
            "pacer, DAC loads (40 Hz, period 25000.0 us, no budget short of a lost period): 1 "
            "edges seen, late by median 10000.0 us (40.0 %), 99.9 % within 10000.0 us (40.0 %), "
            "at most 10000.0 us (40.0 %)");
  EXPECT_EQ(clean[2], "no pacer period lost");
  EXPECT_EQ(repeated_sequences_text(1, *watch),
            "1 converter sequence(s) repeated after lost pacer periods (0) or over their timing "
            "budget (1)");

  watch->sequence_started(0, period, SequenceKind::acquisition);
  watch->wait_returned(period / 2 + 2 * period);  // two periods passed without a wait
  watch->sequence_ended(period / 2 + 2 * period);
  const std::vector<std::string> lost = pacer_timing_report(*watch);
  ASSERT_EQ(lost.size(), 3u);
  EXPECT_EQ(lost[2],
            "warning: 2 pacer period(s) lost: the processor was taken from the program "
            "(real-time throttling, other load, a stopped process); each converter sequence "
            "that lost one was repeated");
  EXPECT_EQ(repeated_sequences_text(2, *watch),
            "2 converter sequence(s) repeated after lost pacer periods (1) or over their timing "
            "budget (1)");
}

}  // namespace
