// The faults a bench file can give the simulated instrument: an overflow spell and a
// drifting offset of the field converter, a pick-up amplifier that clips at every
// ATTENUATOR position, and a magnet supply that is off. Each is read access by access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/program_exit.h"
#include "sim_fixture.h"

namespace {

constexpr double mt_per_count = 0.03947287;

std::string error_of(const std::string& text) {
  try {
    parse_bench_text(text, "faults.ini");
  } catch (const FileError& error) {
    return error.message;
  }
  return "(no error)";
}

TEST(BenchFaults, AreReadFromTheirSections) {
  const BenchConfig bench = parse_bench_text(
      "[field_converter]\noverflow_from_s = 30\noverflow_for_s = 20\n"
      "drift_counts_per_s = -2.5\ndrift_from_s = 100\n"
      "[pickup]\nclip_always = yes\n",
      "faults.ini");
  EXPECT_DOUBLE_EQ(bench.field_converter.overflow_from_s, 30);
  EXPECT_DOUBLE_EQ(bench.field_converter.overflow_for_s, 20);
  EXPECT_DOUBLE_EQ(bench.field_converter.drift_counts_per_s, -2.5);
  EXPECT_DOUBLE_EQ(bench.field_converter.drift_from_s, 100);
  EXPECT_TRUE(bench.pickup.clip_always);

  // Off unless given, in the demo bench too.
  const BenchConfig demo = default_bench();
  EXPECT_EQ(demo.field_converter.overflow_for_s, 0);
  EXPECT_EQ(demo.field_converter.drift_counts_per_s, 0);
  EXPECT_FALSE(demo.pickup.clip_always);
  EXPECT_FALSE(parse_bench_text("[pickup]\nclip_always = no\n", "f").pickup.clip_always);

  for (const auto& [text, message] : {
           std::pair{"[pickup]\nclip_always = sometimes\n",
                     "line 2: clip_always must be yes or no"},
           std::pair{"[field_converter]\noverflow_for_s = -1\n",
                     "line 2: 'overflow_for_s' must not be negative"},
           std::pair{"[field_converter]\ndrift_from_s = soon\n",
                     "line 2: 'drift_from_s' needs a number, not 'soon'"},
           std::pair{"[magnet]\nclip_always = yes\n",
                     "line 2: unknown key 'clip_always' in [magnet]"},
       }) {
    EXPECT_NE(error_of(text).find(message), std::string::npos) << error_of(text);
  }
}

TEST(BenchFaults, OverflowSpellFlagsEveryReadingAsFullScaleUntilItEnds) {
  BenchConfig bench = quiet_bench();
  bench.field_converter.overflow_from_s = 10;
  bench.field_converter.overflow_for_s = 5;
  for (const int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    SimFixture f(bench);
    hand::load_main_dac(f.sim, sign * 5000);
    f.wait_s(2);
    const int true_count = static_cast<int>(std::lround(f.sim.field_mt() / mt_per_count));
    const hand::FieldReading before = hand::read_field(f.sim);
    EXPECT_EQ(before.status & 0x80, 0);
    EXPECT_EQ(before.count, true_count);

    f.wait_s(10 - f.seconds());  // the first reading that ends in the spell
    const hand::FieldReading during = hand::read_field(f.sim);
    EXPECT_EQ(during.status & 0x80, 0x80);
    EXPECT_EQ(during.count, sign * 32767);
    f.wait_s(4.5);
    EXPECT_EQ(hand::read_field(f.sim).status & 0x80, 0x80);

    f.wait_s(0.5);  // past 15 s
    const hand::FieldReading after = hand::read_field(f.sim);
    EXPECT_EQ(after.status & 0x80, 0);
    EXPECT_EQ(after.count, true_count);
  }
}

TEST(BenchFaults, DriftAddsASteadilyGrowingOffsetFromItsStart) {
  BenchConfig bench = quiet_bench();
  bench.field_converter.drift_counts_per_s = 10;
  bench.field_converter.drift_from_s = 5;
  SimFixture f(bench);
  hand::load_main_dac(f.sim, 5000);
  f.wait_s(2);
  const double true_counts = f.sim.field_mt() / mt_per_count;
  EXPECT_NEAR(hand::read_field(f.sim).count, true_counts, 0.5);
  f.wait_s(25 - f.seconds());
  // The reading ends a gate window (about 0.19 s) after 25 s.
  EXPECT_NEAR(hand::read_field(f.sim).count, true_counts + 10 * (25.19 - 5), 1);
  // Two readings half a second apart differ by about 5 counts: never within 1.
  const int first = hand::read_field(f.sim).count;
  f.wait_s(0.3);
  EXPECT_NEAR(hand::read_field(f.sim).count - first, 10 * 0.49, 1);
}

// Rail-to-rail samples whatever is on the arm and whatever the ATTENUATOR: the fundamental
// is 4 / pi of full scale, above 2000 at 1000 too, in phase with the arm.
TEST(BenchFaults, ClippingPickupIsOverloadedAtEveryAttenuator) {
  BenchConfig bench = quiet_bench();
  bench.pickup.clip_always = true;
  SimFixture f(bench);
  hand::load_main_dac(f.sim, 5000);
  f.wait_s(2);
  for (const bool calibrator : {false, true}) {
    if (calibrator) f.sim.mount_calibrator();
    for (const double factor : {1.0, 10.0, 100.0, 1000.0}) {
      SCOPED_TRACE(factor);
      ASSERT_TRUE(f.sim.set_attenuator(static_cast<float>(factor)));
      const std::vector<int> samples = hand::acquire(f.sim, 40);
      for (const int sample : samples) ASSERT_TRUE(sample == 2047 || sample == -2048) << sample;
      const hand::Detection detection = hand::detect(samples, 8);
      EXPECT_GT(detection.amplitude, 2000);
      EXPECT_NEAR(detection.amplitude, 4 / 3.14159265358979 * 2047.5, 60);
      EXPECT_NEAR(detection.phase_deg, 270, 15);
    }
  }
}

TEST(BenchFaults, SupplyOffKeepsTheFieldNearZeroWhateverTheDacs) {
  BenchConfig bench = quiet_bench();
  bench.magnet.supply_on = false;
  SimFixture f(bench);
  for (const int count : {15000, -15000}) {
    hand::load_main_dac(f.sim, count);
    hand::load_fine_dac(f.sim, count / 3);
    f.wait_s(2);
    EXPECT_EQ(hand::read_field(f.sim).count, 0) << count;
  }
}

}  // namespace
