#include "numeric/round_decimals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase {
  float value;
  float rounded;  // with 2 decimals
};

class RoundTwoDecimals : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTwoDecimals, RoundsHalfAwayFromZero) {
  // Exact float comparison: the result is the float nearest to the rounded decimal.
  EXPECT_EQ(round_decimals(GetParam().value, 2), GetParam().rounded) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTwoDecimals,
    testing::Values(RoundCase{2.345f, 2.35f},  // held as 2.3450000286
                    RoundCase{-1.234f, -1.23f}, RoundCase{0, 0}, RoundCase{0.125f, 0.13f},
                    RoundCase{-0.125f, -0.13f}, RoundCase{0.005f, 0.0f},  // 0.00499999988
                    RoundCase{0.994f, 0.99f}, RoundCase{0.995f, 1.0f},    // 0.995000005
                    RoundCase{12345.678f, 12345.68f}, RoundCase{99999.99f, 99999.99f},
                    RoundCase{-99999.99f, -99999.99f}, RoundCase{7.0f, 7.0f},
                    RoundCase{1e-9f, 0.0f}, RoundCase{-0.004f, 0.0f}));

TEST(RoundDecimals, KeepsValuesBeyondSevenScaledDigitsUnrounded) {
  // 100000 x 100 = 10^7: the scaled digits would take the exponent form.
  EXPECT_EQ(round_decimals(100000, 2), 100000);
  EXPECT_EQ(round_decimals(100000.0078125f, 2), 100000.0078125f);
  EXPECT_EQ(round_decimals(-123456.789f, 2), -123456.789f);
  EXPECT_EQ(round_decimals(std::numeric_limits<float>::max(), 2),
            std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isinf(round_decimals(std::numeric_limits<float>::infinity(), 2)));
  EXPECT_TRUE(std::isnan(round_decimals(std::nanf(""), 2)));
}

TEST(RoundDecimals, OtherDecimalCounts) {
  EXPECT_EQ(round_decimals(2.5f, 0), 3.0f);
  EXPECT_EQ(round_decimals(-2.5f, 0), -3.0f);
  EXPECT_EQ(round_decimals(1.23456f, 4), 1.2346f);
  EXPECT_EQ(round_decimals(0.001234567f, 9), 0.001234567f);
  // Outside the whole numbers 0 to 9 the text form has no place for the point.
  EXPECT_EQ(round_decimals(1.23456f, 10), 1.23456f);
  EXPECT_EQ(round_decimals(1.23456f, -1), 1.23456f);
  EXPECT_EQ(round_decimals(1.23456f, 1.5f), 1.23456f);
  EXPECT_EQ(round_decimals(1.23456f, std::nanf("")), 1.23456f);
}

}  // namespace
