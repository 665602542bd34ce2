// Picture templates of the status panel. A numeric field is a run of "#" with at most one
// "." among or before them, the point belonging to the field only when a "#" follows it;
// a "+" just before the run makes the field signed. A text field is "\", blanks, "\".
// Fields take the values in order; a field left without a value is written as blanks of
// its width, so the line keeps its length. Every other character is copied unchanged.
//
// Numbers are rounded half away from zero on the float's exact value. A number that needs
// up to four positions more than its field is written after a "%" in full with the field's
// decimals ("%123.40"); one that needs more is written after the "%" in exponent form,
// seven significant digits as the standard number text has them ("%1.234568E+12"). NaN
// and the infinities are written "%NaN", "%Inf", "%-Inf" ("%+Inf" in a signed field).
#include "display/picture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "numeric/number_text.h"

namespace {

constexpr std::size_t most_extra_positions = 4;
// Every float has at most 149 decimals, so this many print its exact value.
constexpr int exact_decimals = 150;

struct NumericField {
  bool is_signed = false;
  bool digit_before_point = false;
  bool has_point = false;
  std::size_t decimals = 0;
  std::size_t width = 0;  // the "+" included
};

bool starts_run(std::string_view picture, std::size_t at) {
  if (at >= picture.size()) return false;
  if (picture[at] == '#') return true;
  return picture[at] == '.' && at + 1 < picture.size() && picture[at + 1] == '#';
}

std::optional<NumericField> numeric_field_at(std::string_view picture, std::size_t at) {
  NumericField field;
  std::size_t end = at;
  if (picture[at] == '+' && starts_run(picture, at + 1)) {
    field.is_signed = true;
    ++end;
  } else if (!starts_run(picture, at)) {
    return std::nullopt;
  }
  while (end < picture.size()) {
    if (picture[end] == '#') {
      if (field.has_point)
        ++field.decimals;
      else
        field.digit_before_point = true;
    } else if (picture[end] == '.' && !field.has_point && starts_run(picture, end)) {
      field.has_point = true;
    } else {
      break;
    }
    ++end;
  }
  field.width = end - at;
  return field;
}

// Width of a text field starting here, 0 when none does.
std::size_t text_field_width_at(std::string_view picture, std::size_t at) {
  if (picture[at] != '\\') return 0;
  const std::size_t closing = picture.find_first_not_of(' ', at + 1);
  if (closing == std::string_view::npos || picture[closing] != '\\') return 0;
  return closing - at + 1;
}

// Most decimals and largest binary exponent for which the exact digits fit in 128 bits:
// a float's 24-bit significand times 2^40 times 10^18 stays below 2^124.
constexpr std::size_t most_integer_decimals = 17;
__extension__ using Whole128 = unsigned __int128;
constexpr int largest_integer_exponent = 40;

// The magnitude's exact decimal expansion cut (not rounded) after the given decimals:
// "integer.fraction". In whole numbers while the digits fit in 128 bits, as the status
// panel's values always do; otherwise from printf's exact expansion.
std::string cut_expansion(float magnitude, std::size_t decimals) {
  int exponent = 0;
  const double fraction_part = std::frexp(static_cast<double>(magnitude), &exponent);
  // magnitude = significand x 2^exponent, the significand a whole number below 2^24.
  const auto significand = static_cast<Whole128>(std::ldexp(fraction_part, 24));
  exponent -= 24;
  if (decimals <= most_integer_decimals && exponent <= largest_integer_exponent) {
    Whole128 scale = 1;
    for (std::size_t i = 0; i < decimals; ++i) scale *= 10;
    Whole128 cut = 0;
    if (exponent >= 0) {
      cut = (significand << exponent) * scale;
    } else if (exponent > -128) {
      cut = (significand * scale) >> -exponent;
    }
    // The digits, last first. Dividing 128 bits is slow: only while the rest needs them.
    char buffer[40];  // 2^128 has 39 digits
    char* const end = buffer + sizeof buffer;
    char* first = end;
    while (cut > std::numeric_limits<std::uint64_t>::max()) {
      *--first = static_cast<char>('0' + static_cast<int>(cut % 10));
      cut /= 10;
    }
    auto rest = static_cast<std::uint64_t>(cut);
    do {
      *--first = static_cast<char>('0' + static_cast<int>(rest % 10));
      rest /= 10;
    } while (rest != 0);
    std::string digits(first, end);
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::size_t integer_length = digits.size() - decimals;
    return digits.substr(0, integer_length) + "." + digits.substr(integer_length);
  }
  char expansion[exact_decimals + 64];
  std::snprintf(expansion, sizeof expansion, "%.*f", exact_decimals,
                static_cast<double>(magnitude));
  std::string exact(expansion);
  // The exact value ends within exact_decimals: any further decimal is 0.
  const std::size_t length = exact.find('.') + 1 + decimals;
  if (exact.size() < length) exact.resize(length, '0');
  return exact.substr(0, length);
}

// The magnitude with the given decimals, rounded half away from zero on its exact value.
std::string fixed_digits(float magnitude, const NumericField& field) {
  // One decimal beyond the field's decides the rounding.
  const std::string expansion = cut_expansion(magnitude, field.decimals + 1);
  const std::string_view exact(expansion);
  const std::size_t point = exact.find('.');
  std::string fraction(exact.substr(point + 1));

  std::string digits = std::string(exact.substr(0, point)) + fraction.substr(0, field.decimals);
  if (fraction[field.decimals] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0)
      ++digits[i - 1];
    else
      digits.insert(digits.begin(), '1');
  }

  const std::size_t integer_length = digits.size() - field.decimals;
  std::string integer = digits.substr(0, integer_length);
  integer.erase(0, integer.find_first_not_of('0'));  // all of it when the magnitude is < 1
  if (integer.empty() && field.digit_before_point) integer.assign(1, '0');
  if (!field.has_point) return integer;
  return integer.append(".").append(digits, integer_length, std::string::npos);
}

std::string numeric_field_text(float value, const NumericField& field) {
  if (std::isnan(value)) return "%NaN";
  // -0 counts as not negative.
  const std::string sign = value < 0 ? "-" : field.is_signed ? "+" : "";
  if (std::isinf(value)) return "%" + sign + "Inf";

  const std::string text = sign + fixed_digits(std::fabs(value), field);
  if (text.size() <= field.width) return std::string(field.width - text.size(), ' ') + text;
  if (text.size() - field.width <= most_extra_positions) return "%" + text;
  return "%" + sign + exponent_number_text(std::fabs(value));
}

std::string text_field_text(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string fill_picture(std::string_view picture, std::span<const float> values,
                         std::optional<std::string_view> text) {
  std::string line;
  std::size_t next_value = 0;
  std::size_t at = 0;
  while (at < picture.size()) {
    if (const std::size_t width = text_field_width_at(picture, at); width > 0) {
      line += text_field_text(text.value_or(""), width);
      text.reset();
      at += width;
    } else if (const auto field = numeric_field_at(picture, at)) {
      if (next_value < values.size())
        line += numeric_field_text(values[next_value++], *field);
      else
        line.append(field->width, ' ');
      at += field->width;
    } else {
      line += picture[at++];
    }
  }
  return line;
}

}  // namespace

std::string format_picture(std::string_view picture, std::initializer_list<float> values) {
  return fill_picture(picture, std::span(values.begin(), values.size()), std::nullopt);
}

std::string format_picture(std::string_view picture, std::string_view text) {
  return fill_picture(picture, {}, text);
}
