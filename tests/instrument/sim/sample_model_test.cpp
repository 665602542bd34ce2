// The sample models: linear samples by their susceptibility, and the Preisach samples'
// history: remanence after an excursion, its sign, and the true major loop's figures.
#include "instrument/sim/sample_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "instrument/sim/bench_config.h"

namespace {

SampleParameters ferromagnet(double ms, double hc, double coercive_spread,
                             double interaction_spread, double reversible = 0) {
  SampleParameters parameters;
  parameters.kind = SampleParameters::Kind::ferromagnet;
  parameters.saturation_moment_uam2 = ms;
  parameters.coercive_field_mt = hc;
  parameters.coercive_spread_mt = coercive_spread;
  parameters.interaction_spread_mt = interaction_spread;
  parameters.reversible_susceptibility_uam2_per_mt = reversible;
  return parameters;
}

TEST(SampleModel, CalibratorMomentIsTheCalibrationFormula) {
  SampleParameters calibrator;
  calibrator.kind = SampleParameters::Kind::paramagnet;
  calibrator.mass_g = 0.1;
  calibrator.susceptibility_m3_per_kg = 5.17e-7;
  SampleModel model(calibrator);
  // 1000 x mass x 5.17e-10 x H / mu0, in uAm2.
  EXPECT_NEAR(model.moment_uam2(500), 1000 * 0.1 * 5.17e-10 * 500 / 1.25663707612e-06, 1e-9);
  EXPECT_NEAR(model.moment_uam2(-250), -model.moment_uam2(250), 1e-12);
}

TEST(SampleModel, DemoHoldersAreSmallAndDiamagnetic) {
  const BenchConfig bench = default_bench();
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(bench.holders[n]);
    SampleModel holder(*bench.holders[n]);
    const double per_100_mt = holder.moment_uam2(100);
    EXPECT_LT(per_100_mt, -0.1);
    EXPECT_GT(per_100_mt, -0.3);
  }
}

TEST(SampleModel, RemanenceFollowsTheLastExcursion) {
  SampleModel model(ferromagnet(50, 5, 2, 8));
  EXPECT_NEAR(model.moment_uam2(0), 0, 1e-9);  // starts demagnetised
  model.moment_uam2(500);
  const double after_positive = model.moment_uam2(0);
  EXPECT_GT(after_positive, 10);
  model.moment_uam2(-500);
  EXPECT_NEAR(model.moment_uam2(0), -after_positive, 1e-9);
  // A minor excursion below the coercive field only lowers the remanence.
  model.moment_uam2(3);
  const double after_minor = model.moment_uam2(0);
  EXPECT_LT(after_minor, 0);
  EXPECT_GT(after_minor, -after_positive);
  model.demagnetise();
  EXPECT_NEAR(model.moment_uam2(0), 0, 1e-9);
}

TEST(SampleModel, MajorLoopHasTheFiguresItsParametersImply) {
  // The distributions are continuous and symmetric, so the descending branch crosses zero
  // at the centre of the coercive fields, to the search's resolution of 1e-3 mT. Where the
  // coercive fields' normal reaches below 0 it is cut there, which widens the loop.
  struct Case {
    const char* name;
    SampleParameters parameters;
    double max_field_mt;
    double coercive_tolerance_mt, remanence_tolerance;  // the latter a fraction of Ms
  };
  const Case cases[] = {
      {"cut at no coercive field", ferromagnet(50, 5, 2, 8), 800, 0.05, 0.005},
      {"hard", ferromagnet(200, 250, 40, 20), 1000, 1e-3, 1e-6},
      {"square", ferromagnet(10, 30, 0, 0), 100, 1e-3, 1e-12},
      {"narrow", ferromagnet(10, 30, 3, 1), 100, 1e-3, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double spread =
        std::hypot(c.parameters.coercive_spread_mt, c.parameters.interaction_spread_mt);
    const double implied_mr =
        spread > 0 ? c.parameters.saturation_moment_uam2 *
                         std::erf(c.parameters.coercive_field_mt / (spread * std::sqrt(2.0)))
                   : c.parameters.saturation_moment_uam2;
    const MajorLoopTruth loop = major_loop_figures(c.parameters, c.max_field_mt);
    EXPECT_NEAR(loop.coercive_field_mt, c.parameters.coercive_field_mt, c.coercive_tolerance_mt);
    EXPECT_NEAR(loop.remanent_moment_uam2, implied_mr,
                c.remanence_tolerance * c.parameters.saturation_moment_uam2);
    EXPECT_NEAR(loop.moment_at_max_uam2, c.parameters.saturation_moment_uam2,
                1e-6 * c.parameters.saturation_moment_uam2);
  }
}

TEST(SampleModel, ReversiblePartAddsALinearTerm) {
  const SampleParameters parameters = ferromagnet(50, 5, 2, 8, 0.005);
  const MajorLoopTruth loop = major_loop_figures(parameters, 1000);
  EXPECT_NEAR(loop.moment_at_max_uam2, 55, 1e-6);
  // It leaves the remanence alone and can only pull the coercive field in.
  const MajorLoopTruth without = major_loop_figures(ferromagnet(50, 5, 2, 8), 1000);
  EXPECT_NEAR(loop.remanent_moment_uam2, without.remanent_moment_uam2, 1e-9);
  EXPECT_LE(loop.coercive_field_mt, without.coercive_field_mt);
  EXPECT_GT(loop.coercive_field_mt, 0.95 * without.coercive_field_mt);
}

TEST(SampleModel, LinearSamplesHaveNoLoop) {
  SampleParameters para;
  para.kind = SampleParameters::Kind::paramagnet;
  para.mass_g = 0.2;
  para.susceptibility_m3_per_kg = 4e-7;
  const MajorLoopTruth loop = major_loop_figures(para, 1000);
  EXPECT_EQ(loop.coercive_field_mt, 0);
  EXPECT_NEAR(loop.remanent_moment_uam2, 0, 1e-12);
  EXPECT_NEAR(loop.moment_at_max_uam2, 0.2 * 4e-7 * 1000 / mu0, 1e-9);
}

}  // namespace
