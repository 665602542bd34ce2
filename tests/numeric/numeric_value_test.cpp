/*
 * Checks how numeric_value turns the start of a text into a float and how is_decimal_number judges
 * a text as a whole. A table of texts and expected floats drives one parameterised test, while
 * separate tests build digit runs too long for the table and feed in arbitrary bytes. Comparisons
 * are exact, so a result one float away from the nearest one fails.
 */
#include "numeric/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct ValueCase {
  const char* text;
  float value;
};

class NumericValue : public testing::TestWithParam<ValueCase> {};

TEST_P(NumericValue, ReadsTheLeadingNumber) {
  EXPECT_EQ(numeric_value(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Blanks, tabs and line ends inside a number are skipped: "0 50" is read as 050 and gives 50. D
// and d mark an exponent just as E does, and a mark with no digits after it is dropped, so "1e+"
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValue,
    testing::Values(ValueCase{"50", 50}, ValueCase{"0 50", 50}, ValueCase{" \t1\r\n2 ", 12},
                    ValueCase{".5", 0.5f}, ValueCase{"-.5", -0.5f}, ValueCase{"- 3", -3},
                    ValueCase{"+3E-2", 0.03f}, ValueCase{"1.5D2", 150}, ValueCase{"1.5d2", 150},
                    ValueCase{"2e3", 2000}, ValueCase{"1 E 2", 100}, ValueCase{".1234", 0.1234f},
                    ValueCase{"-000000000123.45", -123.45f}, ValueCase{"5.", 5},
                    // Reading stops at the first character that cannot continue the number.
                    ValueCase{"12abc", 12}, ValueCase{"1e", 1}, ValueCase{"1e+", 1},
                    ValueCase{"1E5x", 1e5f}, ValueCase{"1.2.3", 1.2f}, ValueCase{"100,200", 100},
                    ValueCase{"7;8", 7}, ValueCase{"3-4", 3}, ValueCase{"1e2e3", 100},
                    // No leading number.
                    ValueCase{"abc", 0}, ValueCase{"", 0}, ValueCase{"   ", 0}, ValueCase{"-", 0},
                    ValueCase{".", 0}, ValueCase{"+.E5", 0}, ValueCase{"E5", 0}, ValueCase{",5", 0},
                    // Rounded once to the nearest float: 16777217 lies half-way and goes to even.
                    ValueCase{"16777217", 16777216}, ValueCase{"16777219", 16777220},
                    ValueCase{"0.00000015", 0.00000015f},
                    // Exponents at and beyond the float range.
                    ValueCase{"3.4028234e38", std::numeric_limits<float>::max()},
                    ValueCase{"1e38", 1e38f},
                    ValueCase{"1.4e-45", std::numeric_limits<float>::denorm_min()},
                    ValueCase{"1e39", std::numeric_limits<float>::max()},
                    ValueCase{"-1e39", -std::numeric_limits<float>::max()},
                    ValueCase{"1e99999999999999999999", std::numeric_limits<float>::max()},
                    ValueCase{"1e-46", 0}, ValueCase{"1e-99999999999999999999", 0},
                    ValueCase{"0e99999999999", 0}, ValueCase{"0.000001e6", 1},
                    ValueCase{"100000e-5", 1}));

TEST(NumericValue, LongDigitRunsStayExact) {
  // 1 + 2^-24 lies half-way between two floats; only the far digit decides.
  const std::string above_half = "1.000000059604644775390625" + std::string(300, '0') + "1";
  // The last 1 lifts the text just above half-way, so the result must be the next float, 1 +
  // 2^-23. Reading only a fixed number of digits would give 1.
  EXPECT_EQ(numeric_value(above_half), std::nextafter(1.0f, 2.0f));
  // Exactly half-way, the tie goes to the even neighbour, 1.
  EXPECT_EQ(numeric_value("1.000000059604644775390625"), 1.0f);
  // Leading zeros and a long integer part.
  EXPECT_EQ(numeric_value(std::string(5000, '0') + "25"), 25);
  EXPECT_EQ(numeric_value("1" + std::string(40, '0')), std::numeric_limits<float>::max());
  // The 1 stands at the 41st decimal place, so the value is 10^-41 x 10^41 = 1. Rounding to a
  // float before applying the exponent would lose digits, as 10^-41 is subnormal.
  EXPECT_EQ(numeric_value("." + std::string(40, '0') + "1e41"), 1);
}

TEST(NumericValue, AnyBytesGiveAFiniteValue) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  for (std::size_t start = 0; start < bytes.size(); ++start)
    EXPECT_TRUE(std::isfinite(numeric_value(std::string_view(bytes).substr(start))));
  // The length is passed because a view made from the pointer alone would end at the NUL. The
  // literal is split so that the 5 does not join the octal escape. A NUL is not skipped like a
  // blank, so no number is found.
  EXPECT_EQ(numeric_value(std::string_view("\0"
                                           "5",
                                           2)),
            0);
}

}  // namespace

// Stricter than numeric_value: blanks around the number, trailing characters and an exponent mark
// without digits are all refused.
TEST(IsDecimalNumber, WholeTextIsOneNumber) {
  for (const char* yes : {"0", "-0", "+3", ".5", "5.", "-.05", "1E3", "1e-3", "1.5D2", "2d+07"})
    EXPECT_TRUE(is_decimal_number(yes)) << yes;
  for (const char* no : {"", "-", ".", "+.", "1E", "1e+", "E5", "1.2.3", "1,5", " 1", "1 ", "0x10",
                         "inf", "nan", "12abc", "--1"})
    EXPECT_FALSE(is_decimal_number(no)) << no;
}
