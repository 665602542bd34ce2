// The calibration against the simulated instrument when the bench has a fault: no
// calibrator on the arm, or the magnet supply off. The readings then differ by noise only,
// never by exactly 0; the calibration must see that, keep the previous results and tell the
// operator, as for readings that are equal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/calibrate.h"
#include "support/bench_context.h"
#include "support/calibration_prompts.h"
#include "support/sim_rig.h"

namespace {

struct FaultyBench : testing::Test {
  FaultyBench() {
    keyboard.screen = &rig.test_screen.screen;
    keyboard.inner.type("\r\r\r\r");
    s.reference_mass = 0.1f;
    // Results of an earlier calibration, to be kept where this one fails.
    s.fine_dac_per_mt = 3100;
    s.main_dac_linear = 18;
    s.main_dac_quadratic = 1e-4f;
    s.moment_scale = 0.05f;
    s.reference_phase = 265;
  }
  void expect_finite_results() const {
    for (const float v : {s.fine_dac_per_mt, s.main_dac_linear, s.main_dac_quadratic,
                          s.moment_scale, s.reference_phase})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(rig.sim.main_dac_code(), 0);
    EXPECT_EQ(rig.sim.fine_dac_count(), 0);
  }

  SimRig rig;
  RunState& s = rig.state;
  PromptNotingKeyboard keyboard;
  Context ctx{s, rig.ports, rig.test_screen.screen, keyboard, rig.clock};
};

TEST_F(FaultyBench, WithoutACalibratorOnlyTheMomentCalibrationFails) {
  // The arm is empty: offset and noise only.
  calibrate(ctx);
  EXPECT_EQ(keyboard.prompts, (std::vector<std::string>{kMomentFailed, kDoneMomentFailed}));
  EXPECT_EQ(s.moment_scale, 0.05f);
  EXPECT_EQ(s.reference_phase, 265);
  EXPECT_NEAR(s.fine_dac_per_mt, 3200, 0.03 * 3200);
  EXPECT_NEAR(s.main_dac_linear, 18.3, 0.035 * 18.3);
  expect_finite_results();
}

TEST_F(FaultyBench, WithTheSupplyOffEveryCalibrationFails) {
  rig.sim.set_magnet_supply(false);
  rig.sim.mount_calibrator();
  calibrate(ctx);
  EXPECT_EQ(keyboard.prompts,
            (std::vector<std::string>{kFineFailed, kMainFailed, kMomentFailed, kDoneAllFailed}));
  EXPECT_EQ(s.fine_dac_per_mt, 3100);
  EXPECT_EQ(s.main_dac_linear, 18);
  EXPECT_EQ(s.main_dac_quadratic, 1e-4f);
  EXPECT_EQ(s.moment_scale, 0.05f);
  EXPECT_EQ(s.reference_phase, 265);
  expect_finite_results();
}

// A switched-off magnet on a noisy field converter: the readings at -5000 and +5000 fine
// counts differ by noise alone, often by more than 2 counts, which a fixed rule took for a
// field (more than half of these seeds gave a fine_dac_per_mt tens of times the nominal).
// Judged against the scatter of their own readings, few pass; a sound magnet with the
// same noise always does.
TEST(NoisyFieldConverter, TheFineDacCheckJudgesTheScatterOfItsOwnReadings) {
  constexpr int kSeeds = 40;
  int accepted_switched_off = 0;
  for (const bool supply_on : {false, true}) {
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
      BenchConfig bench = default_bench();
      bench.field_converter.noise_counts_rms = 5;
      bench.magnet.supply_on = supply_on;
      SimRig rig(bench, seed);
      rig.state.reference_mass = 0.1f;
      rig.keyboard.type("\r\r\r\r");
      rig.sim.mount_calibrator();
      calibrate(rig.ctx);
      const CalibrationRecord& record = rig.state.calibration_record;
      if (supply_on) {
        EXPECT_TRUE(record.fine_dac_ok && record.main_dac_ok) << seed;
        // 5 counts of noise on a step of 80 counts.
        EXPECT_NEAR(rig.state.fine_dac_per_mt, 3200, 0.25 * 3200) << seed;
      } else {
        accepted_switched_off += record.fine_dac_ok ? 1 : 0;
        EXPECT_FALSE(record.main_dac_ok) << seed;
      }
    }
  }
  EXPECT_LE(accepted_switched_off, kSeeds / 8);
}

}  // namespace
