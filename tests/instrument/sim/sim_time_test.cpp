// Simulated time in its two modes, and the program's clock over it.
#include "instrument/sim/sim_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "instrument/sim/sim_clock.h"
#include "sim_fixture.h"

namespace {

TEST(SimTime, FastModeMovesOnlyWhenAdvanced) {
  SimTime time;
  EXPECT_TRUE(time.fast());
  EXPECT_EQ(time.now_ns(), 0);
  time.advance_by_ns(1500);
  time.advance_to_ns(1000);  // the past: no change
  EXPECT_EQ(time.now_ns(), 1500);
  time.advance_to_ns(2'000'000'000'000);
  time.advance_by_ns(-5);
  EXPECT_EQ(time.now_ns(), 2'000'000'000'000);
}

TEST(SimTime, RealtimeFollowsTheWallClockTimesTheFactor) {
  SimTime time = SimTime::realtime(100);
  EXPECT_FALSE(time.fast());
  const auto wall_start = std::chrono::steady_clock::now();
  const std::int64_t start_ns = time.now_ns();
  time.advance_by_ns(300'000'000);  // 0.3 s simulated: 3 ms of wall time
  const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - wall_start)
                           .count();
  EXPECT_GE(time.now_ns() - start_ns, 300'000'000);
  EXPECT_GE(wall_ns, 2'900'000);
  EXPECT_THROW(SimTime::realtime(0), std::invalid_argument);
}

TEST(SimTime, RealtimePacerWaitsEndOnTheWallClock) {
  SimTime time = SimTime::realtime(50);
  SimulatedInstrument sim(time, quiet_bench(), 1);
  hand::init_card(sim);
  hand::start_pacer(sim, hand::divisor_800_hz);
  const std::int64_t start_ns = time.now_ns();
  for (int i = 0; i < 16; ++i) hand::wait_period(sim);
  hand::stop_pacer(sim);
  const double periods = static_cast<double>(time.now_ns() - start_ns) / (1492 * 1e9 / 1193182);
  // Never early; late only by what the host's scheduler takes (here up to 100 ms of wall
  // time).
  EXPECT_GE(periods, 15.5);
  EXPECT_LT(periods, 16 + 4000);
}

TEST(SimClock, TimeOfDayIsTheStartPlusSimulatedTimeWrappedAtMidnight) {
  SimTime time;
  SimClock clock(time, 86399.5, "12-31-1999");
  EXPECT_DOUBLE_EQ(clock.time_of_day_s(), 86399.5);
  clock.pause_s(0.3);
  EXPECT_EQ(time.now_ns(), 300'000'000);
  EXPECT_NEAR(clock.time_of_day_s(), 86399.8, 1e-9);
  clock.pause_s(0.5);
  EXPECT_NEAR(clock.time_of_day_s(), 0.3, 1e-9);
  clock.pause_s(-1);  // no time goes back
  EXPECT_EQ(time.now_ns(), 800'000'000);
}

// The date is read when it is asked for: a session that crosses midnight writes the new
// day, as the PC's clock would.
TEST(SimClock, TheDateMovesOnAtEachMidnightOfSimulatedTime) {
  const struct {
    double start_s;
    const char* start_date;
    double elapsed_s;
    const char* date;
  } cases[] = {
      {86399.5, "12-31-1999", 0.4, "12-31-1999"},     {86399.5, "12-31-1999", 0.5, "01-01-2000"},
      {36000, "02-28-2000", 86400, "02-29-2000"},     {36000, "02-28-1900", 86400, "03-01-1900"},
      {0, "03-05-1996", 3 * 86400 + 1, "03-08-1996"}, {50000, "bad date", 86400, "bad date"},
  };
  for (const auto& c : cases) {
    SimTime time;
    SimClock clock(time, c.start_s, c.start_date);
    clock.pause_s(c.elapsed_s);
    EXPECT_EQ(clock.date_text(), c.date) << c.start_date << " + " << c.elapsed_s;
  }
}

TEST(SimClock, BellsAreCountedAndRung) {
  SimTime time;
  SimClock clock(time, 0, "01-01-2000");
  int rung = 0;
  clock.bell();
  clock.set_bell_callback([&] { ++rung; });
  clock.bell();
  clock.bell();
  EXPECT_EQ(clock.bell_count(), 3);
  EXPECT_EQ(rung, 2);
}

TEST(SimClock, HostDateAndTimeAtConstruction) {
  SimTime time;
  SimClock clock(time);
  EXPECT_TRUE(std::regex_match(clock.date_text(), std::regex(R"([01][0-9]-[0-3][0-9]-[0-9]{4})")))
      << clock.date_text();
  EXPECT_GE(clock.time_of_day_s(), 0);
  EXPECT_LT(clock.time_of_day_s(), 86400);
}

}  // namespace
