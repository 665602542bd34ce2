// The numeric value of a text, from any bytes, against the C library's correctly rounded
// strtof on the same number: the text with its blanks, tabs, CR and LF taken out, cut at
// the first character that cannot continue the number, "D" read as "E". The value must be
// the same float, bit for bit; a magnitude beyond the float range is FLT_MAX, not infinity.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_context.h"
#include "numeric/numeric_value.h"

namespace {
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The number at the front of the text in strtof's notation; empty when there is none.
std::string leading_number(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
  std::size_t at = 0;
  std::string number;
  if (at < kept.size() && (kept[at] == '+' || kept[at] == '-')) number += kept[at++];
  bool any_digit = false;
  while (at < kept.size() && is_digit(kept[at])) {
    number += kept[at++];
    any_digit = true;
  }
  if (at < kept.size() && kept[at] == '.') {
    number += kept[at++];
    while (at < kept.size() && is_digit(kept[at])) {
      number += kept[at++];
      any_digit = true;
    }
  }
  if (!any_digit) return {};
  if (at < kept.size() && is_exponent_letter(kept[at])) {
    std::string exponent = "e";
    ++at;
    if (at < kept.size() && (kept[at] == '+' || kept[at] == '-')) exponent += kept[at++];
    bool any_exponent_digit = false;
    while (at < kept.size() && is_digit(kept[at])) {
      exponent += kept[at++];
      any_exponent_digit = true;
    }
    if (any_exponent_digit) number += exponent;
  }
  return number;
}

float expected_value(std::string_view text) {
  const std::string number = leading_number(text);
  if (number.empty()) return 0.0f;
  const float value = std::strtof(number.c_str(), nullptr);
  if (std::isinf(value)) return std::copysign(FLT_MAX, value);
  return value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const float value = numeric_value(text);
  const float expected = expected_value(text);
  if (std::memcmp(&value, &expected, sizeof value) != 0) {
    std::fprintf(stderr, "numeric_value gave %.9g, strtof %.9g\n", static_cast<double>(value),
                 static_cast<double>(expected));
    fuzz::fail("numeric_value agrees with strtof");
  }
  return 0;
}
