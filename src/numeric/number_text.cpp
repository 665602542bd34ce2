// The standard number text. The magnitude is cut to seven significant digits from the
// float's exact decimal expansion, an 8th digit of 5 or more raising the 7th (so a value
// lying exactly half-way rounds up, unlike printf's half-to-even), and trailing zeros are
// dropped. With n digits left, e the power of ten of the last one and k = e + n integer
// digits, the fixed form is used while e >= -7 and k <= 7, the exponent form otherwise.
#include "numeric/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kept_digits = 7;
constexpr int lowest_fixed_power = -7;
constexpr int most_fixed_integer_digits = 7;
// A float's exact decimal expansion has at most 112 significant digits (the denormals'),
// so this many digits after the first one print it without any rounding by printf.
constexpr int exact_expansion_precision = 120;

struct RoundedDigits {
  std::string digits;  // first digit non-zero, no trailing zeros
  int first_power;     // power of ten of the first digit
};

RoundedDigits seven_significant_digits(float magnitude) {
  char expansion[exact_expansion_precision + 16];
  std::snprintf(expansion, sizeof expansion, "%.*e", exact_expansion_precision,
                static_cast<double>(magnitude));
  // expansion is "d.ddd...e+XX"
  std::string digits(1, expansion[0]);
  digits.append(expansion + 2, kept_digits - 1);
  const char eighth = expansion[2 + kept_digits - 1];
  int first_power = std::atoi(expansion + 2 + exact_expansion_precision + 1);

  if (eighth >= '5') {
    int i = kept_digits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++first_power;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  return {digits, first_power};
}

std::string fixed_form(const std::string& digits, int integer_digits) {
  const int n = static_cast<int>(digits.size());
  if (integer_digits <= 0) {
    std::string text(".");
    text.append(static_cast<std::size_t>(-integer_digits), '0');
    return text.append(digits);
  }
  if (integer_digits >= n) return digits + std::string(integer_digits - n, '0');
  return digits.substr(0, integer_digits) + "." + digits.substr(integer_digits);
}

std::string exponent_form(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text.append(".").append(digits, 1, std::string::npos);
  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "E%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return text + exponent_text;
}

}  // namespace

std::string standard_number_text(float value) {
  // Zero of either sign and NaN count as not negative.
  const std::string sign = value < 0 ? "-" : " ";
  if (std::isnan(value)) return sign + "NaN";
  if (std::isinf(value)) return sign + "Inf";
  if (value == 0) return sign + "0";

  const RoundedDigits rounded = seven_significant_digits(std::fabs(value));
  const int n = static_cast<int>(rounded.digits.size());
  const int integer_digits = rounded.first_power + 1;  // k = e + n
  const int last_power = integer_digits - n;           // e
  if (last_power >= lowest_fixed_power && integer_digits <= most_fixed_integer_digits)
    return sign + fixed_form(rounded.digits, integer_digits);
  return sign + exponent_form(rounded.digits, rounded.first_power);
}

std::string number_text(float value) {
  std::string text = standard_number_text(value);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string exponent_number_text(float magnitude) {
  if (magnitude == 0) return "0E+00";
  const RoundedDigits rounded = seven_significant_digits(std::fabs(magnitude));
  return exponent_form(rounded.digits, rounded.first_power);
}
