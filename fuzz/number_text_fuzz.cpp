// The standard number text and rounding to decimals, for floats from any bytes: the
// first four bytes taken as a float's bits (NaN, infinities, denormals included), the
// whole input read as a number text. Checked: the sign position, the fixed or exponent
// form by the digit rule, at most seven significant digits with no trailing zeros, the
// text within half a unit of its 7th digit of the value, and round_decimals equal to the
// correctly rounded decimal it stands for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_context.h"
#include "numeric/number_text.h"
#include "numeric/numeric_value.h"
#include "numeric/round_decimals.h"

namespace {
constexpr int kMostDigits = 7;
constexpr int kLowestFixedPower = -7;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool same_bits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The text after the sign position of a finite, non-zero value.
void check_digits_text(const std::string& body, float value) {
  const std::size_t e_at = body.find('E');
  const bool exponent_form = e_at != std::string::npos;
  const std::string mantissa = body.substr(0, e_at);
  const std::size_t point = mantissa.find('.');

  std::string digits;
  for (char c : mantissa) {
    if (c == '.') continue;
    fuzz::check(is_digit(c), "only digits and one point in the mantissa");
    digits += c;
  }
  fuzz::check(mantissa.find('.', point == std::string::npos ? 0 : point + 1) == std::string::npos,
              "at most one point");
  fuzz::check(point == std::string::npos || mantissa.back() != '0',
              "no trailing zero after the point");
  fuzz::check(point == std::string::npos || point + 1 < mantissa.size(), "digits after the point");
  fuzz::check(mantissa[0] != '0', "no zero before the point, no leading zero");

  const std::size_t first = digits.find_first_not_of('0');
  fuzz::check(first != std::string::npos, "a non-zero digit");
  std::string significant = digits.substr(first);
  significant.erase(significant.find_last_not_of('0') + 1);
  const int n = static_cast<int>(significant.size());
  fuzz::check(n <= kMostDigits, "at most seven significant digits");

  int integer_digits = 0;  // k
  if (exponent_form) {
    fuzz::check(point == std::string::npos ? mantissa.size() == 1 : point == 1,
                "one digit before the point in the exponent form");
    fuzz::check(digits == significant, "no zero digit lost in the exponent form");
    const std::string exponent = body.substr(e_at + 1);
    fuzz::check(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-'),
                "a signed exponent of at least two digits");
    for (std::size_t i = 1; i < exponent.size(); ++i)
      fuzz::check(is_digit(exponent[i]), "exponent digits");
    integer_digits = std::atoi(exponent.c_str()) + 1;
  } else {
    const int before_point = static_cast<int>(point == std::string::npos ? digits.size() : point);
    integer_digits = before_point > 0 ? before_point : -static_cast<int>(first);
  }
  const int last_power = integer_digits - n;  // e
  const bool fixed = last_power >= kLowestFixedPower && integer_digits <= kMostDigits;
  fuzz::check(fixed != exponent_form, "the form the digit rule asks for");

  // Within half a unit of the 7th significant digit; a value exactly half-way (8.0078125)
  // is shown rounded up. The slack covers strtod's own rounding of the text.
  const double magnitude = std::fabs(static_cast<double>(value));
  const double shown = std::strtod(body.c_str(), nullptr);
  const double half_unit = 0.5 * std::pow(10.0, integer_digits - kMostDigits);
  const double slack = 1e-15 * shown;
  const double error = std::fabs(shown - magnitude);
  const bool half_way = std::fabs(error - half_unit) <= slack;
  if (!(error <= half_unit + slack) || (half_way && shown < magnitude)) {
    std::fprintf(stderr, "%.9g shown as %s\n", static_cast<double>(value), body.c_str());
    fuzz::fail("the text is the value to seven digits, half-way rounded up");
  }
}

void check_number_text(float value) {
  const std::string text = standard_number_text(value);
  fuzz::check(text.size() >= 2, "a sign position and a digit");
  fuzz::check(text[0] == (value < 0 ? '-' : ' '), "the sign position");
  fuzz::check(number_text(value) == (text[0] == ' ' ? text.substr(1) : text),
              "number_text drops only the blank of the sign position");
  const std::string body = text.substr(1);
  if (std::isnan(value) || std::isinf(value)) return;
  if (value == 0) {
    fuzz::check(body == "0", "zero of either sign is 0");
    return;
  }
  check_digits_text(body, value);
}

// What round_decimals must give: the value unchanged outside the text form's reach,
// otherwise the scaled magnitude rounded half away from zero and read back as a decimal.
float expected_rounding(float value, float decimals) {
  if (!(decimals >= 0 && decimals <= 9) || decimals != std::floor(decimals)) return value;
  const int n = static_cast<int>(decimals);
  const double scaled = std::floor(std::fabs(static_cast<double>(value)) * std::pow(10.0, n) + 0.5);
  if (!(scaled < 1e7)) return value;
  char text[64];
  std::snprintf(text, sizeof text, "%s%.0fe-%d", value < 0 ? "-" : "", scaled, n);
  return std::strtof(text, nullptr);
}

void check_rounding(float value, float decimals) {
  const float rounded = round_decimals(value, decimals);
  const float expected = expected_rounding(value, decimals);
  if (!same_bits(rounded, expected)) {
    std::fprintf(stderr, "round_decimals(%.9g, %g) gave %.9g, expected %.9g\n",
                 static_cast<double>(value), static_cast<double>(decimals),
                 static_cast<double>(rounded), static_cast<double>(expected));
    fuzz::fail("round_decimals");
  }
}

void check_value(float value, float fuzzed_decimals) {
  check_number_text(value);
  for (float decimals : {0.0f, 1.0f, 2.0f, 3.0f, 9.0f, fuzzed_decimals})
    check_rounding(value, decimals);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  float decimals = 2;
  if (size >= 8) std::memcpy(&decimals, data + 4, sizeof decimals);
  if (size >= 4) {
    float bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    check_value(bits, decimals);
  }
  check_value(numeric_value(fuzz::as_text(data, size)), decimals);
  return 0;
}
