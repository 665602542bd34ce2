#include "calibration/calibration_math.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kFieldScale = 0.03947287f;  // mT per converter count

TEST(FineDac, CountsPerMtFromTheTwoReadings) {
  EXPECT_EQ(fine_dac_per_mt_from({-1.5625f}, {1.5625f}, 5000, kFieldScale), 3200.0f);
}

TEST(MainDac, QuadraticThroughTheOriginAndBothReadings) {
  const auto model = main_dac_model_from({250}, {800}, 5000, 15000, kFieldScale);
  ASSERT_TRUE(model);
  EXPECT_NEAR(model->linear, 20.568182, 1e-5);
  EXPECT_NEAR(model->quadratic, -0.0022727, 1e-7);
  for (const auto& [field, count] : {std::pair{250.0, 5000.0}, std::pair{800.0, 15000.0}})
    EXPECT_NEAR(model->linear * field + model->quadratic * field * field, count, 0.01);
}

TEST(MainDac, ProportionalReadingsGiveALinearModel) {
  const auto model = main_dac_model_from({5000 / 18.3f}, {15000 / 18.3f}, 5000, 15000, kFieldScale);
  ASSERT_TRUE(model);
  EXPECT_NEAR(model->linear, 18.3, 1e-4);
  EXPECT_NEAR(model->quadratic, 0, 1e-7);
}

TEST(MomentScale, FromTheReferenceMassFieldAndMoment) {
  const auto scale = moment_scale_from(0.1f, 5.17e-10f, 500, 1000, 1);
  ASSERT_TRUE(scale);
  EXPECT_NEAR(*scale, 0.0205708, 1e-7);
  // Without a reference mass the scale is 0, a result like any other.
  EXPECT_EQ(moment_scale_from(0, 5.17e-10f, 500, 1000, 1), 0.0f);
}

TEST(UndefinedResults, AreEmpty) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(fine_dac_per_mt_from({0.5f}, {0.5f}, 5000, kFieldScale));
  EXPECT_FALSE(fine_dac_per_mt_from({nan}, {1}, 5000, kFieldScale));
  EXPECT_FALSE(main_dac_model_from({0}, {800}, 5000, 15000, kFieldScale));
  EXPECT_FALSE(main_dac_model_from({250}, {0}, 5000, 15000, kFieldScale));
  EXPECT_FALSE(main_dac_model_from({300}, {300}, 5000, 15000, kFieldScale));
  EXPECT_FALSE(main_dac_model_from({nan}, {800}, 5000, 15000, kFieldScale));
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, 0, 0));
  EXPECT_FALSE(moment_scale_from(0, 5.17e-10f, 0, 0, 0));
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, 1e-40f, 0));
}

// Readings with noise: a field difference of 2 converter counts or less, or a moment step of
// 3 standard errors or less, is no difference at all.
TEST(UnresolvedReadings, AreEmptyToo) {
  const auto counts = [](float n) { return n * kFieldScale; };
  // Fine DAC: the two readings 2 counts apart fail, 3 counts apart pass.
  EXPECT_FALSE(fine_dac_per_mt_from({counts(-1)}, {counts(1)}, 5000, kFieldScale));
  EXPECT_FALSE(fine_dac_per_mt_from({counts(-2)}, {counts(0)}, 5000, kFieldScale));
  EXPECT_TRUE(fine_dac_per_mt_from({counts(-1)}, {counts(2)}, 5000, kFieldScale));
  // Main DAC: H1, H2 or H2 - H1 within 2 counts of zero fails; all beyond it passes.
  struct Case {
    float h1, h2;  // converter counts
    bool defined;
  };
  for (const Case c :
       {Case{1, 400, false}, Case{-2, 400, false}, Case{400, 2, false}, Case{400, 402, false},
        Case{402, 400, false}, Case{3, 6, true}, Case{126, 380, true}}) {
    EXPECT_EQ(
        main_dac_model_from({counts(c.h1)}, {counts(c.h2)}, 5000, 15000, kFieldScale).has_value(),
        c.defined)
        << c.h1 << ", " << c.h2;
  }
  // Moment: a step of 3 mean standard errors fails, a little more passes, either sign.
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, 1.5f, 0.5f));
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, -1.5f, 0.5f));
  EXPECT_TRUE(moment_scale_from(0.1f, 5.17e-10f, 500, 1.51f, 0.5f));
  EXPECT_TRUE(moment_scale_from(0.1f, 5.17e-10f, 500, -1.51f, 0.5f));
  EXPECT_FALSE(
      moment_scale_from(0.1f, 5.17e-10f, 500, 1000, std::numeric_limits<float>::quiet_NaN()));
}

// A field difference counts when it stands out of the scatter of the readings it is made
// of by more than kFieldNoiseScatters (5), added in quadrature for the two readings.
TEST(UnresolvedReadings, AgainstTheScatterOfTheirOwnReadings) {
  const auto counts = [](float n) { return n * kFieldScale; };
  struct Case {
    float negative, negative_scatter, positive, positive_scatter;  // converter counts
    bool defined;
  };
  for (const Case c :
       {Case{0, 0, 3, 0, true}, Case{0, 0, 3, 0.7f, false}, Case{-4, 0.7f, 1, 0.7f, true},
        Case{-4, 0.7f, 1, 1.2f, false}, Case{-40, 5, 40, 5, true}, Case{-40, 12, 40, 12, false}}) {
    EXPECT_EQ(
        fine_dac_per_mt_from({counts(c.negative), counts(c.negative_scatter)},
                             {counts(c.positive), counts(c.positive_scatter)}, 5000, kFieldScale)
            .has_value(),
        c.defined)
        << c.negative << " " << c.positive;
  }
  // The main DAC: H1 and H2 against their own scatter, H2 - H1 against both.
  EXPECT_TRUE(main_dac_model_from({counts(6900), counts(20)}, {counts(20800), counts(40)}, 5000,
                                  15000, kFieldScale));
  EXPECT_FALSE(main_dac_model_from({counts(6), counts(2)}, {counts(20800), counts(40)}, 5000, 15000,
                                   kFieldScale));
  EXPECT_FALSE(main_dac_model_from({counts(6900), counts(20)}, {counts(7000), counts(20)}, 5000,
                                   15000, kFieldScale));
}

// The scale's relative error is those of the half changes of field and moment in quadrature.
TEST(MomentScale, StandardErrorFromTheFieldAndMomentErrors) {
  // Field: errors 3 and 4 give 2.5 on a half change of 250 (1 %); moment: errors 6 and 8
  // give 5 on 500 (1 %): the scale is known to 1.414 %.
  EXPECT_NEAR(moment_scale_error_from(0.05f, 250, 3, 4, 500, 6, 8), 0.05 * 0.0141421, 1e-6);
  EXPECT_NEAR(moment_scale_error_from(-0.05f, -250, 0, 0, -500, 6, 8), 0.05 * 0.01, 1e-6);
  EXPECT_EQ(moment_scale_error_from(0.05f, 250, 3, 4, 0, 6, 8), 0);  // no scale, no error
}

}  // namespace
