// Rounding to n decimals through the text form, as the Collection file and the graph
// labels need it: the scaled magnitude is rounded half away from zero to a whole number,
// written as its number text behind enough leading zeros that the decimal point can be
// put n characters from the end, and read back as a number.
#include "numeric/round_decimals.h"

#include <cmath>
#include <string>

#include "numeric/number_text.h"
#include "numeric/numeric_value.h"

namespace {

constexpr int most_decimals = 9;  // the nine leading zeros always hold the point
// From here on the number text of the scaled value takes the exponent form.
constexpr double first_inexact_scaled = 1e7;

}  // namespace

float round_decimals(float value, float decimals) {
  // Only whole numbers of decimals from 0 to 9 fit the text form; NaN fails this too.
  if (!(decimals >= 0 && decimals <= most_decimals) || decimals != std::floor(decimals))
    return value;
  const int n = static_cast<int>(decimals);
  const double p = std::pow(10.0, n);

  const bool negative = value < 0;
  const double scaled = std::floor(std::fabs(static_cast<double>(value)) * p + 0.5);
  // Also catches NaN and the infinities.
  if (!(scaled < first_inexact_scaled)) return value;

  const std::string t =
      (negative ? "-000000000" : "000000000") + number_text(static_cast<float>(scaled));
  const std::string u = t.substr(0, t.size() - n) + "." + t.substr(t.size() - n);
  return numeric_value(u);
}
