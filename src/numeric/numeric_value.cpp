// The numeric value of a text as the settings and Collection files are read. The digits
// are gathered by hand (blanks may sit anywhere, "D" introduces an exponent too) and the
// decimal number is then rounded once, correctly, to single precision by std::from_chars.
// Whatever the text, the result is a finite float: a magnitude beyond the float range
// saturates to +-FLT_MAX, and one below half the smallest denormal becomes zero.
#include "numeric/numeric_value.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Far more digits than a float's correct rounding can depend on; the rest only count as
// "something non-zero follows".
constexpr std::size_t kept_significant_digits = 200;
// Exponent digits are accumulated only up to here: every value is then far outside the
// float range already, and the sum below cannot overflow.
constexpr std::int64_t exponent_cap = 1'000'000'000;
// With the value written as 0.ddd x 10^power: a power above 39 is at least 1e39, beyond
// FLT_MAX; a power below -46 is under 1e-46, below half the smallest denormal.
constexpr std::int64_t highest_finite_power = 39;
constexpr std::int64_t lowest_nonzero_power = -46;

bool is_ignored(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the text one character at a time, stepping over the ignored ones.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) { skip_ignored(); }
  bool at(char c) const { return position_ < text_.size() && text_[position_] == c; }
  bool at_digit() const { return position_ < text_.size() && is_digit(text_[position_]); }
  bool at_exponent_letter() const { return at('E') || at('e') || at('D') || at('d'); }
  char take() {
    const char c = text_[position_++];
    skip_ignored();
    return c;
  }

 private:
  void skip_ignored() {
    while (position_ < text_.size() && is_ignored(text_[position_])) ++position_;
  }
  std::string_view text_;
  std::size_t position_ = 0;
};

// The mantissa as 0.digits x 10^power, leading zeros removed.
struct Mantissa {
  bool any_digit = false;
  std::string digits;
  bool dropped_non_zero = false;
  std::int64_t power = 0;

  void add(char digit, bool after_point) {
    any_digit = true;
    if (digits.empty() && digit == '0') {
      if (after_point) --power;
      return;
    }
    if (!after_point) ++power;
    if (digits.size() < kept_significant_digits)
      digits += digit;
    else if (digit != '0')
      dropped_non_zero = true;
  }
};

std::int64_t read_exponent(Reader& reader) {
  if (!reader.at_exponent_letter()) return 0;
  reader.take();
  bool negative = false;
  if (reader.at('+') || reader.at('-')) negative = reader.take() == '-';
  std::int64_t exponent = 0;
  while (reader.at_digit()) {
    const int digit = reader.take() - '0';
    if (exponent < exponent_cap) exponent = exponent * 10 + digit;
  }
  return negative ? -exponent : exponent;
}

float magnitude_of(const Mantissa& mantissa, std::int64_t power) {
  if (power > highest_finite_power) return std::numeric_limits<float>::max();
  if (power < lowest_nonzero_power) return 0.0f;
  // A trailing 1 stands for the dropped digits, so rounding still sees them.
  const std::string text =
      "0." + mantissa.digits + (mantissa.dropped_non_zero ? "1" : "") + "e" + std::to_string(power);
  float magnitude = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range)
    return power > 0 ? std::numeric_limits<float>::max() : 0.0f;
  return magnitude;
}

}  // namespace

float numeric_value(std::string_view text) {
  Reader reader(text);
  bool negative = false;
  if (reader.at('+') || reader.at('-')) negative = reader.take() == '-';

  Mantissa mantissa;
  while (reader.at_digit()) mantissa.add(reader.take(), false);
  if (reader.at('.')) {
    reader.take();
    while (reader.at_digit()) mantissa.add(reader.take(), true);
  }
  if (!mantissa.any_digit) return 0.0f;
  const std::int64_t exponent = read_exponent(reader);

  const float magnitude =
      mantissa.digits.empty() ? 0.0f : magnitude_of(mantissa, mantissa.power + exponent);
  return negative ? -magnitude : magnitude;
}

bool is_decimal_number(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
  };
  const auto sign = [&] {
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  };
  sign();
  std::size_t mantissa_digits = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) return false;
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    ++at;
    sign();
    if (digits() == 0) return false;
  }
  return at == text.size();
}
