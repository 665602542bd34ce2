// The field converter read access by access: sign-magnitude counts with the inverted sign
// bit, the overflow flag, the average over the gate window, and its noise.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.h"

namespace {

constexpr double mt_per_count = 0.03947287;

TEST(FieldConverter, CountsCarryTheInvertedSignBit) {
  struct Case {
    int main_count;
    int fine_count;
  };
  for (const Case c : {Case{5000, 0}, Case{-5000, 0}, Case{0, 3200}, Case{0, -3200}}) {
    SCOPED_TRACE(c.main_count + c.fine_count);
    SimFixture f;
    if (c.main_count != 0) hand::load_main_dac(f.sim, c.main_count);
    if (c.fine_count != 0) hand::load_fine_dac(f.sim, c.fine_count);
    f.wait_s(2);
    const hand::FieldReading reading = hand::read_field(f.sim);
    const double expected_counts = f.sim.field_mt() / mt_per_count;
    EXPECT_NEAR(reading.count, expected_counts, 0.5);
    EXPECT_EQ((reading.raw & 0x8000) != 0, expected_counts > 0);
    EXPECT_EQ(reading.status & 0x80, 0);
  }
}

TEST(FieldConverter, ZeroFieldReadsAsPositiveZero) {
  SimFixture f;
  const hand::FieldReading reading = hand::read_field(f.sim);
  EXPECT_EQ(reading.raw, 0x8000);
}

TEST(FieldConverter, OverflowBeyondFullScale) {
  BenchConfig bench = quiet_bench();
  bench.magnet.main_counts_per_mt = 12;  // 21000 counts now give about 1510 mT
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    SimFixture f(bench);
    hand::load_main_dac(f.sim, sign * 21000);
    f.wait_s(2);
    ASSERT_GT(std::abs(f.sim.field_mt()), 32767 * mt_per_count);
    const hand::FieldReading reading = hand::read_field(f.sim);
    EXPECT_EQ(reading.status & 0x80, 0x80);
    EXPECT_EQ(reading.count, sign * 32767);
    // Back within range, the flag clears on the next reading.
    hand::load_main_dac(f.sim, sign * 5000);
    f.wait_s(2);
    EXPECT_EQ(hand::read_field(f.sim).status & 0x80, 0);
  }
}

TEST(FieldConverter, ReadingIsTheMeanOverTheGateWindow) {
  // Read right after a load, while the field still rises: the count is the window's mean,
  // below the field at the window's end and above the one at its start.
  SimFixture f;
  hand::load_main_dac(f.sim, 9150);
  const double start_mt = f.sim.field_mt();
  const hand::FieldReading reading = hand::read_field(f.sim);
  const double end_mt = f.sim.field_mt();
  EXPECT_GT(reading.count * mt_per_count, start_mt + 0.3 * (end_mt - start_mt));
  EXPECT_LT(reading.count * mt_per_count, end_mt - 0.1 * (end_mt - start_mt));
}

TEST(FieldConverter, NoiseOfAboutHalfACount) {
  SimFixture f(default_bench(), 7);
  hand::load_main_dac(f.sim, 5000);
  f.wait_s(2);
  const double truth = f.sim.field_mt() / mt_per_count;
  double sum_squares = 0;
  const int readings = 200;
  for (int i = 0; i < readings; ++i) {
    const double error = hand::read_field(f.sim).count - truth;
    sum_squares += error * error;
  }
  const double rms = std::sqrt(sum_squares / readings);
  EXPECT_GT(rms, 0.4);  // noise of 0.5 plus the rounding to whole counts
  EXPECT_LT(rms, 0.9);
}

}  // namespace
