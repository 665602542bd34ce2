/*
 * Turns numbers, dates and names into the text of the report. The number writers go through
 * std::to_chars, which ignores the locale. figure_text lets the error choose the decimals, then
 * writes value and error alike with fixed_number, which falls back to plain_number for huge
 * values. The field and moment writers multiply by the report unit's factor first. No state is
 * kept between calls.
 */
#include "vsm-report/figure_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/cp437.h"

namespace {
constexpr int kSignificantDigits = 7;
constexpr int kMostDecimals = 12;
constexpr int kErrorDigits = 2;
constexpr double kSmallestFixed = 1e-4;  // smaller values are written with an exponent
constexpr const char* kPlusMinus = "\u00b1";

template <typename... Format>
std::string chars_of(auto value, Format... format) {
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  return std::string(buffer, result.ptr);
}
}  // namespace

std::string point_number(float value) {
  // Stays a float on purpose: widened to double, 199.87 would come out with the digits of its
  // binary value, 199.86999 and on.
  return chars_of(value);
}

std::string plain_number(double value) {
  return chars_of(value, std::chars_format::general, kSignificantDigits);
}

std::string fixed_number(double value, int decimals) {
  // Far beyond any field or moment: fixed notation would be longer than it is useful.
  if (!(std::fabs(value) < 1e15)) return plain_number(value);
  std::string text = chars_of(value, std::chars_format::fixed, decimals);
  // A small negative value can round to nothing but zeros: -0.004 with 2 decimals gives "-0.00",
  // written as "0.00".
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return text;
}

int decimals_for_error(double error) {
  // The negated test also catches NaN, so log10 below sees only positive finite errors.
  if (!(error > 0) || !std::isfinite(error)) return kErrorDigits;
  // An error of 0.18 has floor(log10) = -1, giving 2 decimals; 250 gives -1, clamped to 0.
  const int decimals = kErrorDigits - 1 - static_cast<int>(std::floor(std::log10(error)));
  return std::clamp(decimals, 0, kMostDecimals);
}

std::string figure_text(const Figure& figure) {
  if (!figure.value) return "-";
  if (!(figure.error > 0)) return plain_number(*figure.value) + " " + kPlusMinus + " 0";
  const double value = *figure.value;
  // Mass susceptibilities and the like: "(6.29 ± 0.18)e-08" rather than a row of zeros.
  if (value != 0 && std::fabs(value) < kSmallestFixed && std::isfinite(value)) {
    // For 6.29e-08 the exponent is -8; an error of 0.18e-08 is scaled to 0.18, so both get 2
    // decimals.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, exponent);
    const int decimals = decimals_for_error(figure.error / scale);
    const std::string power = std::to_string(-exponent);
    return "(" + fixed_number(value / scale, decimals) + " " + kPlusMinus + " " +
           fixed_number(figure.error / scale, decimals) + ")e-" +
           (power.size() < 2 ? "0" + power : power);
  }
  const int decimals = decimals_for_error(figure.error);
  return fixed_number(value, decimals) + " " + kPlusMinus + " " +
         fixed_number(figure.error, decimals);
}

Figure in_unit(Figure figure, double factor) {
  if (figure.value) *figure.value *= factor;
  figure.error *= factor;
  return figure;
}

std::string utf8_name(const std::string& cp437) {
  return cp437_to_utf8(cp437);
}

std::size_t display_width(const std::string& utf8) {
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so the two-byte "±" counts once.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string iso_date(const std::string& d) {
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      if (d[i] < '0' || d[i] > '9') return false;
    return true;
  };
  // The length test must come first: digits and the separator tests index without a bounds check.
  if (d.size() != 10 || d[2] != '/' || d[5] != '/' || !digits(0, 2) || !digits(3, 2) ||
      !digits(6, 4))
    return d;
  return d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
}

std::string field_text(double field_mt, const ReportUnits& units) {
  const Unit unit = units.field();
  return plain_number(field_mt * unit.factor) + " " + unit.name;
}

std::string whole_field_text(double field_mt, const ReportUnits& units) {
  const Unit unit = units.field();
  return std::to_string(std::lround(field_mt * unit.factor)) + " " + unit.name;
}

std::string moment_text(double moment_uam2, const ReportUnits& units) {
  const Unit unit = units.moment();
  return plain_number(moment_uam2 * unit.factor) + " " + unit.name;
}
