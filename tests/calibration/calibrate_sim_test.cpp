// The calibration against the simulated instrument with the demo bench's calibrator
// (0.1 g of ferrous sulphate): the pick-up's true scale is about 1 / 22.68 uAm2 per count.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibrate.h"
#include "cycle/point_acquisition.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "support/sim_rig.h"

namespace {

TEST(CalibrationOnTheSimulator, RecoversTheInstrumentsScales) {
  SimRig rig;
  RunState& s = rig.state;
  s.reference_mass = 0.1f;
  rig.keyboard.type("\r");
  rig.sim.mount_calibrator();
  calibrate(rig.ctx);

  EXPECT_NEAR(s.moment_scale / (1 / 22.68), 1, 0.03);
  // The quadratic through the origin also takes up the yoke's saturation and the poles'
  // remanent field, so its linear term lies a little below the magnet's 18.3 near zero.
  EXPECT_NEAR(s.main_dac_linear, 18.3, 0.035 * 18.3);
  EXPECT_NEAR(s.fine_dac_per_mt, 3200, 0.03 * 3200);
  EXPECT_NEAR(s.reference_phase, 270, 10);
  EXPECT_TRUE(rig.keyboard.empty());
  EXPECT_EQ(rig.sim.main_dac_code(), 0);
  EXPECT_EQ(rig.sim.fine_dac_count(), 0);

  // What the models are for: a step of the cycle lands on its field.
  apply_step(rig.ctx, -1, 500);
  EXPECT_NEAR(rig.sim.settled_field_mt(), -500, 5);
}

// The first calibration after start-up, whatever the pick-up's phase: the arm's lag sets
// it (2 ms gives about 270 degrees, 4.5 ms about 248, 40 ms about 218), and a phase in
// force other than 270 stands for a re-initialisation after another bench. The scale is
// judged by what it is for: the calibrator measured afterwards reads its true moment.
TEST(CalibrationOnTheSimulator, TheFirstScaleIsRightWhateverThePhase) {
  const struct {
    double arm_lag_ms;
    float phase_in_force;
  } cases[] = {{2, 270}, {4.5, 270}, {40, 270}, {2, 330}};
  for (const auto& c : cases) {
    BenchConfig bench = default_bench();
    bench.pickup.arm_lag_ms = c.arm_lag_ms;
    SimRig rig(bench);
    RunState& s = rig.state;
    s.reference_mass = 0.1f;
    s.reference_phase = c.phase_in_force;
    rig.keyboard.type("\r");
    rig.sim.mount_calibrator();
    calibrate(rig.ctx);
    const CalibrationRecord& record = s.calibration_record;
    ASSERT_TRUE(record.moment_ok) << c.arm_lag_ms;

    write_main_dac(rig.ctx, 5000);
    wait_field_stable(rig.ctx);
    measure_moment(rig.ctx);
    const double measured =
        static_cast<double>(s.moment_raw) * s.attenuation * static_cast<double>(s.moment_scale);
    EXPECT_NEAR(measured / rig.sim.true_moment_uam2(), 1, 1e-3)
        << c.arm_lag_ms << " ms, phase " << s.reference_phase << " after " << c.phase_in_force;

    // The record: each moment on the calibration's own phase, the scale's error small.
    EXPECT_EQ(record.new_reference_phase_deg, s.reference_phase);
    EXPECT_EQ(record.old_reference_phase_deg, c.phase_in_force);
    EXPECT_NEAR(record.positive.raw_moment_counts, record.positive.amplitude_counts, 1e-3);
    EXPECT_NEAR(record.negative.raw_moment_counts, -record.negative.amplitude_counts,
                1e-3 * record.negative.amplitude_counts);
    EXPECT_EQ(record.new_moment_scale, s.moment_scale);
    EXPECT_GT(record.moment_scale_error, 0);
    EXPECT_LT(record.moment_scale_error, 1e-3 * s.moment_scale);
  }
}

}  // namespace
