#include "calibration/calibrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "cycle/point_acquisition.h"
#include "display/picture.h"
#include "support/bench_context.h"
#include "support/calibration_prompts.h"

namespace {

constexpr double kMu0 = 1.25663707612e-06;
constexpr double kGain = 3.66;  // converter counts per mT of the reference sample

// A paramagnetic reference whose signal follows the field, at the given phase.
std::function<PickUp(double)> reference_sample(double phase_deg) {
  return [phase_deg](double field_mt) { return PickUp{kGain * field_mt, phase_deg}; };
}

struct Calibration : testing::Test {
  Calibration() {
    bench.keyboard.screen = &bench.test_screen.screen;
    bench.keyboard.inner.type("\r\r\r\r\r\r\r\r");
    bench.state.reference_mass = 0.25f;
  }
  // The moment scale for a signal at phase_deg projected onto projected_deg.
  double expected_scale(double phase_deg, double projected_deg) const {
    const double deg = 3.14159265358979 / 180;
    return 1000 * 0.25 * 5.17e-10 / (kGain * std::cos((phase_deg - projected_deg) * deg) * kMu0);
  }
  BenchContext<PromptNotingKeyboard> bench;
  RunState& s = bench.state;
};

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::vector<int> loads(const std::vector<FieldCommand>& commands, FieldCommand::Kind kind) {
  std::vector<int> values;
  for (const auto& c : commands)
    if (c.kind == kind) values.push_back(c.value);
  return values;
}

TEST_F(Calibration, StepsTheDacsAndFindsModelsPhaseAndScale) {
  bench.ports.pickup = reference_sample(270);
  calibrate(bench.ctx);

  const auto& commands = bench.ports.decoder.commands;
  EXPECT_EQ(loads(commands, FieldCommand::fine), (std::vector<int>{-5000, 0, 5000, 0}));
  EXPECT_EQ(loads(commands, FieldCommand::main),
            (std::vector<int>{5000, 15000, 5000, 0, -5000, 0, 5000, 0}));
  // +-5000 fine counts read as +-40 converter counts.
  const double fine_field = 40 * 0.03947287f;
  EXPECT_NEAR(s.fine_dac_per_mt, 5000 / fine_field, 0.01);
  EXPECT_NEAR(s.main_dac_linear, 18.3, 0.01);
  EXPECT_NEAR(s.main_dac_quadratic, 0, 2e-5);
  EXPECT_NEAR(s.reference_phase, 270, 0.1);
  EXPECT_NEAR(s.moment_scale / expected_scale(270, 270), 1, 2e-3);

  const Screen& screen = bench.test_screen.screen;
  EXPECT_EQ(screen.row_text(3), padded("Colecao: VSM.INI"));
  EXPECT_EQ(screen.row_text(4), padded("Amostra: CALIBRAD"));
  EXPECT_EQ(screen.row_text(5), padded("Massa [g]:  0.25"));
  EXPECT_EQ(screen.row_text(7), padded("Porta-amostra: 0"));
  EXPECT_EQ(screen.row_text(11), padded("Trecho: 1/5 (H0 -> Hmax)"));
  // The last moment is shown with the scale in force before this calibration.
  EXPECT_EQ(screen.row_text(13),
            padded(format_picture("M [uAm2]: ######.##\xF1#.##",
                                  {s.moment_raw * 0.043f, s.moment_raw_error * 0.043f})));
  EXPECT_EQ(bench.keyboard.prompts, std::vector<std::string>{kDone});
  EXPECT_EQ(bench.ports.decoder.main_value, 0);
  EXPECT_EQ(bench.ports.decoder.fine_value, 0);
}

// Both moments are measured (and shown) with the phase in force when the calibration
// starts, and the phase found at the positive field replaces it afterwards, so a
// re-initialisation starts from the previous one. The scale comes from both moments
// projected onto the phase found: it is right whatever phase was in force, even one half a
// turn away.
TEST_F(Calibration, TheScaleIsRightWhateverThePhaseInForce) {
  const struct {
    float in_force, signal;
  } cases[] = {{270, 270}, {270, 300}, {300, 340}, {270, 330}, {270, 90}};
  for (const auto& c : cases) {
    BenchContext<PromptNotingKeyboard> run;
    run.keyboard.screen = &run.test_screen.screen;
    run.keyboard.inner.type("\r");
    run.state.reference_mass = 0.25f;
    run.state.reference_phase = c.in_force;
    run.ports.pickup = reference_sample(c.signal);
    calibrate(run.ctx);
    EXPECT_NEAR(run.state.reference_phase, c.signal, 0.1) << c.in_force << " " << c.signal;
    EXPECT_NEAR(run.state.moment_scale / expected_scale(c.signal, c.signal), 1, 2e-3)
        << c.in_force << " " << c.signal;
    // Row 13 shows the positive moment as measured, on the phase that was in force.
    const double deg = 3.14159265358979 / 180;
    const double shown = kGain * run.state.field_mean * std::cos((c.signal - c.in_force) * deg);
    EXPECT_EQ(run.test_screen.screen.row_text(13),
              padded(format_picture(
                  "M [uAm2]: ######.##\xF1#.##",
                  {run.state.moment_raw * 0.043f, run.state.moment_raw_error * 0.043f})));
    EXPECT_NEAR(run.state.moment_raw, shown, 0.01 * kGain * run.state.field_mean);
    EXPECT_EQ(run.keyboard.prompts, std::vector<std::string>{kDone});
  }
}

struct FailureCase {
  const char* name;
  std::function<double(int, int)> magnet;
  bool calibrator;
  float reference_mass;
  std::vector<std::string> prompts;
  bool fine_kept, main_kept, moment_kept;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class CalibrationFailure : public Calibration, public testing::WithParamInterface<FailureCase> {};

// A result without an answer keeps the previous one; the operator is told and continues.
TEST_P(CalibrationFailure, KeepsThePreviousResult) {
  const FailureCase& c = GetParam();
  s.fine_dac_per_mt = 3100;
  s.main_dac_linear = 18;
  s.main_dac_quadratic = 1e-4f;
  s.moment_scale = 0.05f;
  s.reference_phase = 265;
  s.reference_mass = c.reference_mass;
  bench.ports.magnet_mt = c.magnet;
  if (c.calibrator) bench.ports.pickup = reference_sample(270);
  calibrate(bench.ctx);

  EXPECT_EQ(bench.keyboard.prompts, c.prompts);
  EXPECT_EQ(s.fine_dac_per_mt == 3100, c.fine_kept);
  EXPECT_EQ(s.main_dac_linear == 18 && s.main_dac_quadratic == 1e-4f, c.main_kept);
  EXPECT_EQ(s.moment_scale == 0.05f, c.moment_kept);
  EXPECT_EQ(s.reference_phase == 265, c.moment_kept);
  for (const float v : {s.fine_dac_per_mt, s.main_dac_linear, s.main_dac_quadratic, s.moment_scale,
                        s.reference_phase})
    EXPECT_TRUE(std::isfinite(v));
  // The model in force still drives the magnet to a real count.
  apply_step(bench.ctx, +1, 500);
  EXPECT_EQ(
      bench.ports.decoder.main_value,
      static_cast<int>(std::floor(500.0 * s.main_dac_linear + 250000.0 * s.main_dac_quadratic)));
}

INSTANTIATE_TEST_SUITE_P(
    Readings, CalibrationFailure,
    testing::Values(FailureCase{"MagnetOff",
                                [](int, int) { return 0.0; },
                                false,
                                0.25f,
                                {kFineFailed, kMainFailed, kMomentFailed, kDoneAllFailed},
                                true,
                                true,
                                true},
                    // Readings off zero by no more than the converter resolves.
                    FailureCase{
                        "MagnetOffWithinResolution",
                        [](int main, int fine) { return (main / 5000 + fine / 5000) * 0.03947287; },
                        false,
                        0.25f,
                        {kFineFailed, kMainFailed, kMomentFailed, kDoneAllFailed},
                        true,
                        true,
                        true},
                    FailureCase{"FineDacDead",
                                [](int main, int) { return main / 18.3; },
                                true,
                                0.25f,
                                {kFineFailed, kDoneFieldFailed},
                                true,
                                false,
                                false},
                    FailureCase{"NoCalibrator",
                                [](int main, int fine) { return main / 18.3 + fine / 3200.0; },
                                false,
                                0.25f,
                                {kMomentFailed, kDoneMomentFailed},
                                false,
                                false,
                                true}),
    [](const auto& test) { return std::string(test.param.name); });

// Without a reference mass the scale is 0 by rule, not a failure.
TEST_F(Calibration, WithoutAReferenceMassTheScaleIsZero) {
  s.reference_mass = 0;
  bench.ports.pickup = reference_sample(270);
  calibrate(bench.ctx);
  EXPECT_EQ(s.moment_scale, 0);
  EXPECT_EQ(bench.keyboard.prompts, std::vector<std::string>{kDone});
}

}  // namespace
