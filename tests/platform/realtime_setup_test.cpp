// The end-of-run report of the pacer's timing: quiet figures when every period was kept, a
// warning that says what was lost otherwise, and the count of repeated sequences.
#include "platform/realtime_setup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PacerTimingReport, FiguresAndTheAllClearOrAWarning) {
  auto watch = std::make_unique<PacerWatch>();
  EXPECT_TRUE(pacer_timing_report(*watch).empty());  // no sequence ran

  constexpr std::int64_t period = 1'250'000;
  watch->sequence_started(0, period);
  std::int64_t fall = period / 2;
  for (int i = 0; i < 1000; ++i, fall += period) watch->wait_returned(fall + 150);
  watch->wait_returned(fall + 125'000);
  const std::vector<std::string> clean = pacer_timing_report(*watch);
  ASSERT_EQ(clean.size(), 2u);
  EXPECT_EQ(clean[0],
            "pacer edges seen: 1001, late by median 0.2 us (0.0 %), 99.9 % within "
            "0.2 us (0.0 %), at most 125.0 us (10.0 %) of the 1.25 ms acquisition period");
  EXPECT_EQ(clean[1], "no pacer period lost");

  watch->wait_returned(fall + 3 * period);  // two periods passed without a wait
  const std::vector<std::string> lost = pacer_timing_report(*watch);
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[1],
            "warning: 2 pacer period(s) lost: the processor was taken from the program "
            "(real-time throttling, other load, a stopped process); each converter sequence "
            "that lost one was repeated");
}

TEST(PacerTimingReport, RepeatedSequencesAreCountedAlsoWhenNone) {
  EXPECT_EQ(repeated_sequences_text(0),
            "0 converter sequence(s) repeated after lost pacer periods");
  EXPECT_EQ(repeated_sequences_text(3),
            "3 converter sequence(s) repeated after lost pacer periods");
}

}  // namespace
