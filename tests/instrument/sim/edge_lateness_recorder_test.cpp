// The pacer-edge lateness recorder: missed periods, quantiles and stalls from the calls
// themselves, then what the simulated instrument tells it while pacer waits run
// (fast simulated time, so every figure is exact).
#include "instrument/sim/edge_lateness_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "instrument/moment_acquisition.h"
#include "sim_fixture.h"

namespace {

constexpr std::int64_t kPeriod800HzNs = 1'250'438;  // 1492 clocks of 1193182 Hz, rounded up

// The recorder is large (its histogram); tests keep it off the stack.
std::unique_ptr<EdgeLatenessRecorder> new_recorder() {
  return std::make_unique<EdgeLatenessRecorder>();
}

TEST(EdgeLatenessRecorder, CountsThePeriodsThatPassedWithoutAWait) {
  // Period numbers of the falls seen; -1 marks a restart of the pacer.
  struct Case {
    std::vector<std::int64_t> periods;
    std::int64_t missed;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, 0},  {{0, 2, 3}, 1},
      {{1, 2}, 1},                                // the first fall after the start passed unseen
      {{0, 5, 6}, 4},     {{0, 1, -1, 0, 1}, 0},  // a new sequence numbers its periods from 0 again
      {{0, 3, -1, 2}, 4}, {{0, 0, 1}, 0},         // the same period twice misses nothing
  };
  for (const Case& c : cases) {
    auto recorder = new_recorder();
    std::int64_t falls = 0;
    for (const std::int64_t period : c.periods) {
      if (period < 0) {
        recorder->pacer_restarted();
      } else {
        recorder->fall_seen(period, 0);
        ++falls;
      }
    }
    EXPECT_EQ(recorder->missed_periods(), c.missed) << ::testing::PrintToString(c.periods);
    EXPECT_EQ(recorder->falls(), falls);
  }
}

TEST(EdgeLatenessRecorder, QuantilesAreTheUpperEdgesOfTheirBinsAndNeverAboveTheMaximum) {
  auto recorder = new_recorder();
  EXPECT_EQ(recorder->lateness_quantile_ns(0.5), 0);  // nothing seen yet
  // 1000 falls, one in each of the first 1000 bins, at the middle of the bin.
  constexpr std::int64_t width = EdgeLatenessRecorder::bin_width_ns;
  for (std::int64_t i = 0; i < 1000; ++i) recorder->fall_seen(i, i * width + width / 2);
  EXPECT_EQ(recorder->lateness_quantile_ns(0.5), 500 * width);    // rank 500 in bin 499
  EXPECT_EQ(recorder->lateness_quantile_ns(0.999), 999 * width);  // rank 999 in bin 998
  EXPECT_EQ(recorder->lateness_quantile_ns(0.001), 1 * width);    // rank 1 in bin 0
  EXPECT_EQ(recorder->max_lateness_ns(), 999 * width + width / 2);
  EXPECT_EQ(recorder->lateness_quantile_ns(1.0), recorder->max_lateness_ns());

  // Beyond the histogram only the maximum is exact, and the top quantiles take it.
  recorder->fall_seen(1000, 40'000'000);
  EXPECT_EQ(recorder->max_lateness_ns(), 40'000'000);
  EXPECT_EQ(recorder->lateness_quantile_ns(1.0), 40'000'000);
  EXPECT_EQ(recorder->lateness_quantile_ns(0.5), 501 * width);  // rank 501 of 1001

  // Only falls right on time: the quantiles are 0, not a bin's edge.
  auto on_time = new_recorder();
  for (std::int64_t i = 0; i < 10; ++i) on_time->fall_seen(i, i == 3 ? -20 : 0);
  EXPECT_EQ(on_time->lateness_quantile_ns(0.999), 0);
  EXPECT_EQ(on_time->max_lateness_ns(), 0);
}

TEST(EdgeLatenessRecorder, StallsAreTimeLostWithinOneSequence) {
  auto recorder = new_recorder();
  constexpr std::int64_t ms = 1'000'000;
  recorder->sequence_started();
  // asked, due, returned
  recorder->masked_read(0 * ms, 0 * ms, 0 * ms);
  recorder->masked_read(1 * ms, 13 * ms, 13 * ms);   // waited 12 ms for its edge: no stall
  recorder->masked_read(19 * ms, 19 * ms, 19 * ms);  // 6 ms since the last return: a stall
  recorder->masked_read(20 * ms, 21 * ms, 29 * ms);  // back 8 ms after its edge: a stall
  recorder->masked_read(34 * ms, 34 * ms, 34 * ms);  // exactly the limit
  recorder->masked_read(35 * ms, 30 * ms, 35 * ms);  // asked after its edge was due
  EXPECT_EQ(recorder->stalls(), 2);
  EXPECT_EQ(recorder->longest_stall_ns(), 8 * ms);
  recorder->sequence_started();  // the time between two sequences is no stall
  recorder->masked_read(500 * ms, 500 * ms, 500 * ms);
  EXPECT_EQ(recorder->stalls(), 2);

  recorder->fall_seen(3, 1000);
  recorder->clear();
  EXPECT_EQ(recorder->stalls(), 0);
  EXPECT_EQ(recorder->longest_stall_ns(), 0);
  EXPECT_EQ(recorder->falls(), 0);
  EXPECT_EQ(recorder->missed_periods(), 0);
  EXPECT_EQ(recorder->max_lateness_ns(), 0);
  recorder->fall_seen(0, 0);  // numbering starts afresh after clear
  EXPECT_EQ(recorder->missed_periods(), 0);
}

TEST(TimerChannelPeriods, NumbersAndFallsOfTheSquareWave) {
  TimerChannel2 timer;
  EXPECT_EQ(timer.period_number(0), -1);
  timer.write_control(0, 0xB6);
  timer.write_count(0, 1492 & 0xFF);
  timer.write_count(0, 1492 >> 8);
  const std::int64_t start_ns = 1'000'000;
  timer.set_gate(start_ns, true);
  EXPECT_EQ(timer.period_number(start_ns - 1), -1);
  for (const std::int64_t period : {0, 1, 2, 1000}) {
    const std::int64_t fall_ns = timer.fall_ns(period);
    EXPECT_EQ(timer.period_number(fall_ns - 1), period);
    EXPECT_EQ(timer.period_number(fall_ns), period);
    EXPECT_TRUE(timer.output(fall_ns - 1));
    EXPECT_FALSE(timer.output(fall_ns));
    EXPECT_EQ(timer.next_edge_ns(fall_ns - 1), fall_ns);
  }
  EXPECT_EQ(timer.fall_ns(1) - timer.fall_ns(0), kPeriod800HzNs);
}

// An acquisition with and without the recorder: the same bytes at the same
// simulated times, and every one of its 4368 waits seen on time.
TEST(SimulatedEdgeLateness, RecordingChangesNothingTheProgramReads) {
  SimFixture plain(default_bench(), 7);
  SimFixture recorded(default_bench(), 7);
  auto recorder = new_recorder();
  recorded.sim.set_edge_recorder(recorder.get());
  const std::vector<int> plain_raw = hand::acquire(plain.sim, acquisition::kCycles);
  const std::vector<int> recorded_raw = hand::acquire(recorded.sim, acquisition::kCycles);

  EXPECT_EQ(recorded_raw, plain_raw);
  EXPECT_EQ(recorded.time.now_ns(), plain.time.now_ns());
  EXPECT_EQ(recorder->falls(), acquisition::kCycles * acquisition::kPhasePoints);
  EXPECT_EQ(recorder->missed_periods(), 0);
  EXPECT_EQ(recorder->stalls(), 0);
  // In fast time a wait lands on its edge; only the port accesses after it cost time.
  EXPECT_LE(recorder->max_lateness_ns(), SimulatedInstrument::port_access_ns);
}

// A program that works too long between two waits, or is stopped inside a sequence: each
// period it let pass is missed, and a stop of over 5 ms with interrupts masked is a stall.
// (In fast time a read that repeats the last one jumps to the next edge; the stop comes
// between two reads that differ.)
TEST(SimulatedEdgeLateness, SlowWorkMissesPeriodsAndALongStopIsAStall) {
  SimFixture f;
  auto recorder = new_recorder();
  f.sim.set_edge_recorder(recorder.get());
  hand::start_pacer(f.sim, hand::divisor_800_hz);
  hand::wait_period(f.sim);
  hand::wait_period(f.sim);
  // 1.25 periods of work after a fall end in the next period's low half: that period's
  // fall has passed, and the wait returns at the fall after it.
  for (int i = 0; i < 3; ++i) {
    f.time.advance_by_ns(kPeriod800HzNs + kPeriod800HzNs / 4);
    hand::wait_period(f.sim);
  }
  EXPECT_EQ(recorder->missed_periods(), 3);
  EXPECT_EQ(recorder->stalls(), 0);

  // Stopped for 6 ms while waiting with the output high: the wait sees the output low
  // only then, nearly 5 periods after the fall it waited for.
  while ((f.sim.read_port(0x61) & 0x20) == 0) {
  }
  f.time.advance_by_ns(6'000'000);
  while ((f.sim.read_port(0x61) & 0x20) != 0) {
  }
  EXPECT_EQ(recorder->stalls(), 1);
  EXPECT_GE(recorder->longest_stall_ns(), 6'000'000);
  EXPECT_EQ(recorder->missed_periods(), 3 + 4);
  EXPECT_GT(recorder->max_lateness_ns(), 4 * kPeriod800HzNs);
  EXPECT_LT(recorder->max_lateness_ns(), 6'000'000);
  EXPECT_EQ(recorder->falls(), 6);
  hand::stop_pacer(f.sim);

  // The same stop between sequences, with interrupts enabled, is nobody's concern.
  f.sim.read_port(0x61);
  f.time.advance_by_ns(50'000'000);
  f.sim.read_port(0x61);
  EXPECT_EQ(recorder->stalls(), 1);
}

}  // namespace
