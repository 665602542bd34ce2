#include "display/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

struct OneValueCase {
  const char* picture;
  float value;
  const char* line;
};

class OneNumericField : public testing::TestWithParam<OneValueCase> {};

TEST_P(OneNumericField, FillsTheField) {
  const OneValueCase& c = GetParam();
  EXPECT_EQ(format_picture(c.picture, {c.value}), c.line) << c.picture << " with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Panel, OneNumericField,
    testing::Values(
        OneValueCase{"Atenuacao: ####            ", 1000, "Atenuacao: 1000            "},
        OneValueCase{"Atenuacao: ####            ", 10, "Atenuacao:   10            "},
        OneValueCase{"Porta-amostra: #           ", 3, "Porta-amostra: 3           "},
        OneValueCase{"Massa [g]: ##.##           ", 0.5f, "Massa [g]:  0.50           "},
        OneValueCase{"Massa [g]: ##.##           ", 12.3456f, "Massa [g]: 12.35           "},
        // Needs one position more: the line grows to 29 characters.
        OneValueCase{"Massa [g]: ##.##           ", 123.4f, "Massa [g]: %123.40           "}));

INSTANTIATE_TEST_SUITE_P(
    Fields, OneNumericField,
    testing::Values(
        // No digit before the point: no 0 is written.
        OneValueCase{".##", 0.05f, ".05"}, OneValueCase{".##", 0, ".00"},
        OneValueCase{".##", 0.5f, ".50"}, OneValueCase{".##", 1.234f, "%1.23"},
        OneValueCase{".##", -0.5f, "%-.50"}, OneValueCase{"#.##", -0.5f, "%-0.50"},
        OneValueCase{"##.##", -0.5f, "-0.50"}, OneValueCase{"####", 0.4f, "   0"},
        OneValueCase{"####", 12.5f, "  13"}, OneValueCase{"#", 0, "0"},
        OneValueCase{"#", 9.4f, "9"},
        // The sign sits just before the first digit.
        OneValueCase{"#####.##", -12.5f, "  -12.50"},
        OneValueCase{"######.##", -0.004f, "    -0.00"}, OneValueCase{"##.##", -0.0f, " 0.00"},
        // Half-way values round away from zero on the float's exact value.
        OneValueCase{"#.##", 0.125f, "0.13"}, OneValueCase{"##.##", -0.125f, "-0.13"},
        OneValueCase{"#.##", 2.345f, "2.35"},  // held as 2.3450000286
        OneValueCase{"#.##", 0.005f, "0.00"},  // held as 0.0049999999
        OneValueCase{"####", 2.5f, "   3"}, OneValueCase{"####", -2.5f, "  -3"},
        // Rounding that carries into a new digit.
        OneValueCase{"##.##", 9.999f, "10.00"}, OneValueCase{"#.##", 9.999f, "%10.00"},
        // Signed fields: "+" or "-" always, the "+" counting in the width.
        OneValueCase{"+####.##", 12.5f, "  +12.50"}, OneValueCase{"+####.##", -12.5f, "  -12.50"},
        OneValueCase{"+####.##", 0, "   +0.00"}, OneValueCase{"+####.##", -1234.5f, "-1234.50"},
        OneValueCase{"+####.##", 12345.5f, "%+12345.50"},
        // Up to four extra positions in full, beyond that in exponent form.
        OneValueCase{"#", 12345, "%12345"}, OneValueCase{"#", 123456, "%1.23456E+05"},
        OneValueCase{"#", -1234, "%-1234"}, OneValueCase{"#", -12345, "%-1.2345E+04"},
        OneValueCase{"##.##", 123456.7f, "%123456.70"},
        OneValueCase{"##.##", 1234567.8f, "%1.234568E+06"},
        OneValueCase{"######.##", 1e12f, "%1E+12"},
        OneValueCase{"######.##", -1.2345678e12f, "%-1.234568E+12"},
        OneValueCase{"+####.##", 3e20f, "%+3E+20"},
        OneValueCase{"#.##", std::numeric_limits<float>::max(), "%3.402823E+38"},
        // Values that are not numbers.
        OneValueCase{"##.##", std::numeric_limits<float>::quiet_NaN(), "%NaN"},
        OneValueCase{"##.##", std::numeric_limits<float>::infinity(), "%Inf"},
        OneValueCase{"##.##", -std::numeric_limits<float>::infinity(), "%-Inf"},
        OneValueCase{"+##.##", std::numeric_limits<float>::infinity(), "%+Inf"}));

TEST(FormatPicture, TwoFieldsAroundThePlusMinusSign) {
  EXPECT_EQ(format_picture("H [mT]: #####.##\xF1.##       ", {0.5f, 0}),
            "H [mT]:     0.50\xF1.00       ");
  EXPECT_EQ(format_picture("H [mT]: #####.##\xF1.##      ", {-1234.567f, 0.044f}),
            "H [mT]: -1234.57\xF1.04      ");
  EXPECT_EQ(format_picture("H [mT]: +####.##\xF1###.##   ", {-12.5f, 3.25f}),
            "H [mT]:   -12.50\xF1  3.25   ");
  EXPECT_EQ(format_picture("H [mT]: +####.##\xF1###.##   ", {250, -0.5f}),
            "H [mT]:  +250.00\xF1 -0.50   ");
  EXPECT_EQ(format_picture("M [uAm2]: ######.##\xF1#.##   ", {-98765.432f, 12.345f}),
            "M [uAm2]: -98765.43\xF1%12.35   ");
}

TEST(FormatPicture, ValuesAreTakenInOrderAndMissingOnesLeaveBlanks) {
  EXPECT_EQ(format_picture("#,#,#", {1, 2, 3, 4}), "1,2,3");
  EXPECT_EQ(format_picture("##\xF1##.# end", {7}), " 7\xF1     end");
  EXPECT_EQ(format_picture("Trecho: 1/5 (H0 -> Hmax)   ", {}), "Trecho: 1/5 (H0 -> Hmax)   ");
}

TEST(FormatPicture, CharactersOutsideFieldsAreCopied) {
  // A point or a "+" not followed by "#" is plain text, as is a lone backslash.
  EXPECT_EQ(format_picture("a. +b ##. \\x", {42}), "a. +b 42. \\x");
  EXPECT_EQ(format_picture("++##", {5}), "+ +5");
  EXPECT_EQ(format_picture("#.##.##", {1, 0.2f}), "1.00.20");
}

TEST(FormatPicture, TextFieldsAreCutOrFilledToTheirWidth) {
  EXPECT_EQ(format_picture("Colecao: \\          \\      ", "AMOSTRAS.VSM"),
            "Colecao: AMOSTRAS.VSM      ");
  EXPECT_EQ(format_picture("Colecao: \\          \\      ", "AMOSTRAS_DE_MARCO.VSM"),
            "Colecao: AMOSTRAS_DE_      ");
  EXPECT_EQ(format_picture("Colecao: \\          \\      ", "A.VSM"),
            "Colecao: A.VSM             ");
  EXPECT_EQ(format_picture("Amostra: \\                \\", "FERRITA 3"),
            "Amostra: FERRITA 3         ");
  EXPECT_EQ(format_picture("Amostra: \\                \\", ""), "Amostra:                   ");
  EXPECT_EQ(format_picture("[\\\\]", "xyz"), "[xy]");
  // A second text field has no text left.
  EXPECT_EQ(format_picture("\\ \\-\\ \\", "abc"), "abc-   ");
}

// Rounding half away from zero on the float's exact value, checked against the exact
// decimal expansion printf gives, for values of every size and the values just either side
// of a rounding boundary (x.xx5 is never exact in binary, so one of them lies above it).
TEST(FormatPicture, RoundsOnTheExactValueOfEveryFloat) {
  const auto expected = [](float value, int decimals) {
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.160f", std::fabs(static_cast<double>(value)));
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    const bool up = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    digits = digits.substr(0, point) + digits.substr(point + 1, static_cast<std::size_t>(decimals));
    if (up) {
      std::size_t k = digits.size();
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k > 0)
        ++digits[k - 1];
      else
        digits.insert(digits.begin(), '1');
    }
    std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    integer.erase(0, integer.find_first_not_of('0'));
    if (integer.empty()) integer = "0";
    return (value < 0 ? "-" : "") + integer + "." +
           digits.substr(digits.size() - static_cast<std::size_t>(decimals));
  };
  std::mt19937 generator(11);
  std::uniform_real_distribution<double> power(-12, 6);
  for (int k = 0; k < 20000; ++k) {
    auto value = static_cast<float>(std::pow(10.0, power(generator)));
    if (k % 3 == 0) value = std::nextafter(std::round(value * 1000) / 1000 + 0.0005f, 0.0f);
    if (k % 3 == 1) value = std::nextafter(std::round(value * 1000) / 1000 + 0.0005f, 1e9f);
    if (k % 2 == 0) value = -value;
    for (const int decimals : {2, 3}) {
      const std::string picture = decimals == 2 ? "#############.##" : "############.###";
      std::string text = format_picture(picture, {value});
      text.erase(0, text.find_first_not_of(' '));
      ASSERT_EQ(text, expected(value, decimals)) << value;
    }
  }
}

// A field of more decimals than a float's exact value has: the smallest denormal's 149 and
// then zeros, at 150 decimals and beyond.
TEST(FormatPicture, AFieldOfMoreDecimalsThanTheExactValueHas) {
  const float smallest = std::numeric_limits<float>::denorm_min();
  char exact[200];
  std::snprintf(exact, sizeof exact, "%.149f", static_cast<double>(smallest));
  for (const std::size_t decimals : {149u, 150u, 151u, 200u}) {
    const std::string picture = "#." + std::string(decimals, '#');
    std::string expected = exact;
    expected.resize(2 + decimals, '0');
    EXPECT_EQ(format_picture(picture, {smallest}), expected) << decimals;
    EXPECT_EQ(format_picture(picture, {0.5f}), "0.5" + std::string(decimals - 1, '0'));
  }
}

}  // namespace
