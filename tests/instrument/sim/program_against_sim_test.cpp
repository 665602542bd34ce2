// The program's own instrument sequences against the simulated instrument: the field it
// reads, the moment it measures and what the calibration finds are the bench's truth,
// within the noise.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/calibrate.h"
#include "core/context.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "instrument/pacer.h"
#include "instrument/sim/bench_operator.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/simulated_instrument.h"
#include "support/test_screen.h"

namespace {

// The operator answers every question with Enter, after acting on it at the bench.
class OperatorKeyboard : public Keyboard {
 public:
  OperatorKeyboard(Screen& screen, BenchOperator& person) : screen_(screen), person_(person) {}
  std::string wait_key(KeyWait) override {
    person_.key_taken(screen_.row_text(30), "\r");
    return "\r";
  }
  std::string look_key() override { return ""; }

 private:
  Screen& screen_;
  BenchOperator& person_;
};

struct Session {
  Session() {
    init_io_card(sim);
    fill_drive_tables(state);
    state.reference_mass = 0.1f;  // as the demo VSM.INI's MASS.CALIBRADOR
  }
  // The moment the program measured, on the bench's true scale.
  double measured_uam2() const {
    return state.moment_raw * state.attenuation / bench.pickup.coil_gain_counts_per_uam2;
  }
  double error_uam2() const {
    return state.moment_raw_error * state.attenuation / bench.pickup.coil_gain_counts_per_uam2;
  }
  void settle_at(float main_count) {
    write_fine_dac(ctx, 0);
    write_main_dac(ctx, main_count);
    wait_field_stable(ctx);
  }

  BenchConfig bench = default_bench();
  SimTime time;
  SimulatedInstrument sim{time, bench, 11};
  BenchOperator person{sim};
  TestScreen screen;
  OperatorKeyboard keyboard{screen.screen, person};
  SimClock clock{time, 36000, "03-05-1996"};
  RunState state;
  Context ctx{state, sim, screen.screen, keyboard, clock};
};

TEST(ProgramAgainstSim, ReadFieldGivesTheFieldInTheGap) {
  Session s;
  s.settle_at(-15000);
  EXPECT_NEAR(s.state.field_count * s.state.field_scale, s.sim.field_mt(), 1.5 * 0.03947287);
  EXPECT_LT(s.sim.field_mt(), -780);
  EXPECT_EQ(s.state.field_overflow, 0);
}

TEST(ProgramAgainstSim, MeasureMomentReturnsTheSamplesMoment) {
  struct Case {
    const char* name;
    float main_count;
    float attenuation;
  };
  for (const Case c : {Case{"PARA", 15000, 1}, Case{"FERRITA", -5000, 1}, Case{"IMA", 15000, 10}}) {
    SCOPED_TRACE(c.name);
    Session s;
    s.sim.mount_sample(c.name, 0);
    s.settle_at(c.main_count);
    measure_moment(s.ctx);
    const double truth = s.sim.true_moment_uam2();
    EXPECT_NEAR(s.measured_uam2(), truth, 4 * s.error_uam2() + 0.003 * std::abs(truth));
    EXPECT_NEAR(s.state.moment_phase, truth > 0 ? 270 : 90, 2);
    EXPECT_EQ(s.state.attenuation, c.attenuation);
    EXPECT_EQ(s.sim.attenuator(), c.attenuation);  // the operator set what was asked
  }
}

TEST(ProgramAgainstSim, CalibrationFindsTheBenchsScales) {
  Session s;
  s.person.key_taken("[Inic. 4/4] Inserir o calibrador (FeSO4, sal verde) no braco vibrante", "\r");
  calibrate(s.ctx);
  EXPECT_NEAR(s.state.fine_dac_per_mt, 3200, 0.03 * 3200);  // +-1.56 mT read to a count
  EXPECT_NEAR(s.state.main_dac_linear, 18.3, 0.6);          // lowered by the poles' remanence
  EXPECT_GT(s.state.main_dac_quadratic, 0);                 // the yoke saturates
  EXPECT_NEAR(s.state.moment_scale, 1 / s.bench.pickup.coil_gain_counts_per_uam2,
              0.005 / s.bench.pickup.coil_gain_counts_per_uam2);
  EXPECT_NEAR(s.state.reference_phase, 270, 2);
  EXPECT_EQ(s.sim.arm_contents(), "empty");  // taken off at "Retirar calibrador"
  EXPECT_EQ(s.sim.main_dac_code(), 0);
  EXPECT_EQ(s.sim.fine_dac_count(), 0);
  // The main-DAC model it found sets a field step to about a per cent (the quadratic only
  // approximates the yoke, and the poles add their few mT).
  for (const float field_mt : {100.0f, 500.0f, 1000.0f}) {
    SCOPED_TRACE(field_mt);
    s.settle_at(std::floor(field_mt * s.state.main_dac_linear +
                           field_mt * field_mt * s.state.main_dac_quadratic));
    EXPECT_NEAR(s.sim.field_mt(), field_mt, 0.012 * field_mt);
  }
}

}  // namespace
