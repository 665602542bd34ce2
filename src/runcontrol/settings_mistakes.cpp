#include "runcontrol/settings_mistakes.h"

#include <algorithm>
#include <cstddef>

#include "core/printable_text.h"
#include "numeric/number_text.h"
#include "numeric/numeric_value.h"

namespace {
constexpr int kCheckedSteps = 20;
constexpr std::size_t kShownValue = 5;
constexpr std::size_t kLongestNumber = 64;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
// Whether the character could go on with a number just read, so it cannot separate it from
// the next value.
bool continues_number(char c) {
  return is_digit(c) || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd' || is_blank(c);
}
bool starts_with_number(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (at < text.size() && text[at] == '.') ++at;
  return at < text.size() && is_digit(text[at]);
}

std::string value_mistake(int index, std::string_view written, const std::string& what) {
  return "valor " + std::to_string(index) + " (" + quoted_excerpt(written, kShownValue) + ") " +
         what;
}
}  // namespace

std::string quoted_excerpt(std::string_view text, std::size_t width) {
  const bool cut = text.size() > width;
  return "\"" + printable_text(text.substr(0, width)) + (cut ? "...\"" : "\"");
}

std::optional<std::string> step_sequence_mistake(std::string_view text) {
  if (text.empty()) return "sem valores";
  // The values as the reader walks them: each is taken by its numeric value, then as many
  // characters are removed as its standard number text has plus its separator. Written
  // that way, every value is read exactly as it stands.
  std::size_t at = 0;
  for (int index = 1; at < text.size() && index <= kCheckedSteps; ++index) {
    const std::string_view rest = text.substr(at);
    const std::string_view written = rest.substr(0, rest.find_first_of(",;"));
    if (written.empty())
      return "valor " + std::to_string(index) + " vazio (" + quoted_excerpt(rest, kShownValue) +
             ")";
    if (std::any_of(written.begin(), written.end(), is_blank))
      return value_mistake(index, written, "com espaco");
    if (!starts_with_number(rest)) return value_mistake(index, written, "nao e numero");
    const float value = numeric_value(rest);
    if (value < 0) return value_mistake(index, written, "negativo");
    const std::string form = number_text(value);
    if (!rest.starts_with(form) ||
        (rest.size() > form.size() && continues_number(rest[form.size()])))
      return "valor " + std::to_string(index) + ": escrever " + form;
    at += form.size() + 1;
  }
  return std::nullopt;
}

std::optional<std::string> reference_mass_mistake(std::string_view text) {
  std::string number;
  for (char c : text)
    if (!is_blank(c)) number += c;
  if (!starts_with_number(number)) return "sem numero";
  if (!is_decimal_number(number)) {
    // The text after the longest leading number (looked for in the first characters only).
    std::size_t end = std::min<std::size_t>(number.size(), kLongestNumber);
    while (end > 0 && !is_decimal_number(std::string_view(number).substr(0, end))) --end;
    return "com " + quoted_excerpt(number.substr(end), kShownValue) + " a mais";
  }
  if (!(numeric_value(number) > 0)) return "deve ser maior que 0";
  return std::nullopt;
}
