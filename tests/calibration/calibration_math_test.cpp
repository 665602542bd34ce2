#include "calibration/calibration_math.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FineDac, CountsPerMtFromTheTwoReadings) {
  EXPECT_EQ(fine_dac_per_mt_from(-1.5625f, 1.5625f, 5000), 3200.0f);
}

TEST(MainDac, QuadraticThroughTheOriginAndBothReadings) {
  const auto model = main_dac_model_from(250, 800, 5000, 15000);
  ASSERT_TRUE(model);
  EXPECT_NEAR(model->linear, 20.568182, 1e-5);
  EXPECT_NEAR(model->quadratic, -0.0022727, 1e-7);
  for (const auto& [field, count] : {std::pair{250.0, 5000.0}, std::pair{800.0, 15000.0}})
    EXPECT_NEAR(model->linear * field + model->quadratic * field * field, count, 0.01);
}

TEST(MainDac, ProportionalReadingsGiveALinearModel) {
  const auto model = main_dac_model_from(5000 / 18.3f, 15000 / 18.3f, 5000, 15000);
  ASSERT_TRUE(model);
  EXPECT_NEAR(model->linear, 18.3, 1e-4);
  EXPECT_NEAR(model->quadratic, 0, 1e-7);
}

TEST(MomentScale, FromTheReferenceMassFieldAndMoment) {
  const auto scale = moment_scale_from(0.1f, 5.17e-10f, 500, 1000);
  ASSERT_TRUE(scale);
  EXPECT_NEAR(*scale, 0.0205708, 1e-7);
  // Without a reference mass the scale is 0, a result like any other.
  EXPECT_EQ(moment_scale_from(0, 5.17e-10f, 500, 1000), 0.0f);
}

TEST(UndefinedResults, AreEmpty) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(fine_dac_per_mt_from(0.5f, 0.5f, 5000));
  EXPECT_FALSE(fine_dac_per_mt_from(nan, 1, 5000));
  EXPECT_FALSE(main_dac_model_from(0, 800, 5000, 15000));
  EXPECT_FALSE(main_dac_model_from(250, 0, 5000, 15000));
  EXPECT_FALSE(main_dac_model_from(300, 300, 5000, 15000));
  EXPECT_FALSE(main_dac_model_from(nan, 800, 5000, 15000));
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, 0));
  EXPECT_FALSE(moment_scale_from(0, 5.17e-10f, 0, 0));
  EXPECT_FALSE(moment_scale_from(0.1f, 5.17e-10f, 500, 1e-40f));
}

}  // namespace
