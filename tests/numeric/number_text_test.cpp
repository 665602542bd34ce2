#include "numeric/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct TextCase {
  float value;
  const char* text;  // with the sign position
};

class StandardNumberText : public testing::TestWithParam<TextCase> {};

TEST_P(StandardNumberText, WritesTheValue) {
  EXPECT_EQ(standard_number_text(GetParam().value), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StandardNumberText,
    testing::Values(
        // The plain cases of the instrument's figures.
        TextCase{12.35f, " 12.35"}, TextCase{0.5f, " .5"}, TextCase{-0.05f, "-.05"},
        TextCase{1200, " 1200"}, TextCase{3, " 3"}, TextCase{0.0f, " 0"}, TextCase{-0.0f, " 0"},
        TextCase{12345678, " 1.234568E+07"}, TextCase{10000000, " 1E+07"},
        TextCase{0.00000015f, " 1.5E-07"}, TextCase{-2.5f, "-2.5"},
        // Integer digits k = 7 stays fixed, k = 8 goes to the exponent form.
        TextCase{1234567, " 1234567"}, TextCase{9999999, " 9999999"},
        TextCase{-1234567, "-1234567"}, TextCase{99999999.0f, " 1E+08"},
        // Last digit's power e = -7 stays fixed, e = -8 goes to the exponent form.
        TextCase{0.1234567f, " .1234567"}, TextCase{0.0000001f, " .0000001"},
        TextCase{0.0000012f, " .0000012"}, TextCase{0.01234567f, " 1.234567E-02"},
        TextCase{0.00000001f, " 1E-08"}, TextCase{-0.0000012f, "-.0000012"},
        TextCase{1.234567e-6f, " 1.234567E-06"},
        // Exactly half-way at the 8th digit rounds up (printf would give 1.234566E+07 and
        // 1000.062).
        TextCase{12345665, " 1.234567E+07"}, TextCase{1000.0625f, " 1000.063"},
        TextCase{-1000.0625f, "-1000.063"},
        // Exact expansion 1.00001549720...: the 8th digit is 4, so no rounding up, although
        // the value printed to 8 digits first would read 1.0000155.
        TextCase{1.0000155f, " 1.000015"},
        // Held as 0.0099999998 and 9.99999997e-7: the carry runs through all seven digits.
        TextCase{0.01f, " .01"}, TextCase{0.000001f, " .000001"},
        // The ends of the float range.
        TextCase{std::numeric_limits<float>::max(), " 3.402823E+38"},
        TextCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        TextCase{-std::numeric_limits<float>::min(), "-1.175494E-38"},
        // No crash on values that are not numbers.
        TextCase{std::numeric_limits<float>::infinity(), " Inf"},
        TextCase{-std::numeric_limits<float>::infinity(), "-Inf"},
        TextCase{std::numeric_limits<float>::quiet_NaN(), " NaN"}));

TEST(NumberText, DropsOnlyTheBlankOfTheSignPosition) {
  EXPECT_EQ(number_text(5), "5");
  EXPECT_EQ(number_text(0), "0");
  EXPECT_EQ(number_text(-0.0f), "0");
  EXPECT_EQ(number_text(-2.5f), "-2.5");
  EXPECT_EQ(number_text(0.25f), ".25");
  EXPECT_EQ(number_text(12345678), "1.234568E+07");
  EXPECT_EQ(number_text(std::nanf("")), "NaN");
}

}  // namespace

TEST(ExponentNumberText, AnySizeInTheExponentForm) {
  EXPECT_EQ(exponent_number_text(0), "0E+00");
  EXPECT_EQ(exponent_number_text(5), "5E+00");
  EXPECT_EQ(exponent_number_text(123456.0f), "1.23456E+05");
  EXPECT_EQ(exponent_number_text(0.05f), "5E-02");
  EXPECT_EQ(exponent_number_text(12345665.0f), "1.234567E+07");
}
