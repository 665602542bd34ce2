// The vibrator and pick-up read access by access and detected as the program detects: the
// amplitude is the moment over the coil's scale and the ATTENUATOR, the phase about 270
// degrees for a positive moment, plus the offset; the ADC clips at 12 bits.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"

namespace {

constexpr int cycles = 40;
constexpr int settled_cycles = 8;  // the arm's start-up transient, not evaluated

struct Measured {
  double true_moment_uam2;
  hand::Detection detection;
  std::vector<int> samples;
};

Measured measure(SimFixture& f) {
  Measured m;
  m.true_moment_uam2 = f.sim.true_moment_uam2();
  m.samples = hand::acquire(f.sim, cycles);
  m.detection = hand::detect(m.samples, settled_cycles);
  return m;
}

TEST(Pickup, AmplitudeAndPhaseOfAKnownMoment) {
  const BenchConfig bench = quiet_bench();
  const double uam2_per_count = 1 / bench.pickup.coil_gain_counts_per_uam2;
  struct Case {
    int main_count;
    double phase_deg;
  };
  for (const Case c : {Case{5000, 270}, Case{-5000, 90}, Case{15000, 270}}) {
    SCOPED_TRACE(c.main_count);
    SimFixture f(bench);
    f.sim.mount_calibrator();
    hand::load_main_dac(f.sim, c.main_count);
    f.wait_s(2);
    const Measured m = measure(f);
    EXPECT_NEAR(m.detection.amplitude * uam2_per_count, std::abs(m.true_moment_uam2),
                0.002 * std::abs(m.true_moment_uam2));
    EXPECT_NEAR(m.detection.phase_deg, c.phase_deg, 2);
    EXPECT_NEAR(m.detection.mean, bench.pickup.offset_counts, 0.5);
  }
}

TEST(Pickup, StartUpScaleIsCloseToTheTruth) {
  // The program starts with 0.043 uAm2 per count; the demo bench is within a few per cent.
  EXPECT_NEAR(1 / default_bench().pickup.coil_gain_counts_per_uam2, 0.043, 0.043 * 0.05);
}

TEST(Pickup, AttenuatorDividesTheSignal) {
  SimFixture f;
  f.sim.mount_calibrator();
  hand::load_main_dac(f.sim, 15000);
  f.wait_s(2);
  const double at_1 = measure(f).detection.amplitude;
  ASSERT_TRUE(f.sim.set_attenuator(10));
  EXPECT_NEAR(measure(f).detection.amplitude, at_1 / 10, 0.5);
  EXPECT_FALSE(f.sim.set_attenuator(5));  // the control has no such position
  EXPECT_EQ(f.sim.attenuator(), 10);
}

TEST(Pickup, StrongSignalClipsAtTwelveBits) {
  SimFixture f;
  f.sim.mount_sample("ima", 0);
  hand::load_main_dac(f.sim, 15000);
  f.wait_s(2);
  const Measured at_1 = measure(f);
  EXPECT_EQ(*std::max_element(at_1.samples.begin(), at_1.samples.end()), 2047);
  EXPECT_EQ(*std::min_element(at_1.samples.begin(), at_1.samples.end()), -2048);
  EXPECT_GT(at_1.detection.amplitude, 2000);  // the program will ask for more attenuation
  f.sim.set_attenuator(10);
  const Measured at_10 = measure(f);
  EXPECT_LT(*std::max_element(at_10.samples.begin(), at_10.samples.end()), 2047);
  EXPECT_NEAR(at_10.detection.amplitude,
              at_10.true_moment_uam2 * quiet_bench().pickup.coil_gain_counts_per_uam2 / 10, 1);
}

TEST(Pickup, EmptyArmGivesOnlyTheOffsetAndNoise) {
  SimFixture f(default_bench(), 3);
  hand::load_main_dac(f.sim, 15000);
  f.wait_s(2);
  const Measured m = measure(f);
  EXPECT_LT(m.detection.amplitude, 1.5);  // noise of 3 counts, averaged over 512 samples
  EXPECT_NEAR(m.detection.mean, 30, 1);
}

TEST(Pickup, AdcBytesAreOffsetBinary) {
  // The low nibble of the second byte carries nothing; bytes from a converter at rest.
  SimFixture f;
  f.sim.write_port(0x305, 0);
  f.sim.write_port(0x305, 2);  // converts: offset 30 with no moment on the arm
  const std::uint8_t high = f.sim.read_port(0x301);
  f.sim.write_port(0x305, 3);
  const std::uint8_t low = f.sim.read_port(0x301);
  EXPECT_EQ(high * 16 + low / 16, 2048 + 30);
  EXPECT_EQ(low & 0x0F, 0);
}

}  // namespace
