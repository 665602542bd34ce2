// The calibration against the simulated instrument with the demo bench's calibrator
// (0.1 g of ferrous sulphate): the pick-up's true scale is 1 / 22.68 uAm2 per count.
#include <gtest/gtest.h>

#include "calibration/calibrate.h"
#include "cycle/point_acquisition.h"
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

}  // namespace
