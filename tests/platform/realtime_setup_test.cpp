// The end-of-run report of the pacer's timing in realtime simulation: quiet figures when
// every period was kept, a warning that says what was lost otherwise.
#include "platform/realtime_setup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PacerTimingReport, FiguresAndTheAllClearOrAWarning) {
  auto recorder = std::make_unique<EdgeLatenessRecorder>();
  EXPECT_TRUE(pacer_timing_report(*recorder).empty());  // no sequence ran

  for (std::int64_t period = 0; period < 1000; ++period) recorder->fall_seen(period, 150);
  recorder->fall_seen(1000, 125'000);
  const std::vector<std::string> clean = pacer_timing_report(*recorder);
  ASSERT_EQ(clean.size(), 2u);
  EXPECT_EQ(clean[0],
            "pacer edges seen in realtime: 1001, late by median 0.2 us (0.0 %), 99.9 % within "
            "0.2 us (0.0 %), at most 125.0 us (10.0 %) of the 1.25 ms acquisition period");
  EXPECT_EQ(clean[1], "no pacer period missed, no stall over 5 ms with interrupts masked");

  recorder->fall_seen(1003, 0);  // two periods passed without a wait
  recorder->sequence_started();
  recorder->masked_read(0, 0, 0);
  recorder->masked_read(52'000'000, 52'000'000, 52'000'000);
  const std::vector<std::string> lost = pacer_timing_report(*recorder);
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[1],
            "warning: 2 pacer period(s) missed, 1 stall(s) over 5 ms with interrupts masked "
            "(longest 52.0 ms): the processor was taken from the program (real-time throttling "
            "or other load), and the readings then were not paced as on the instrument");
}

}  // namespace
