// Picture templates from any bytes. The input is the template up to its first NUL; the
// bytes after the NUL give the values (two floats from the first eight bytes) and the
// text of a text field. Without a NUL, a fixed set of awkward values is used. Checked:
// every other character is copied, a line keeps its length unless a value overflowed
// (marked by an added "%"), and a text fills its field exactly.
#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "display/picture.h"
#include "fuzz_context.h"

namespace {
// The longest text a numeric field can become: "%", a sign and seven digits in exponent
// form ("%-1.234568E+38"), or the field plus the four extra positions and the "%".
constexpr std::size_t kLongestExponentText = 14;
constexpr std::size_t kMostExtraPositions = 4;

std::size_t count_percent(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '%'));
}

void check_numbers(std::string_view picture, std::initializer_list<float> values) {
  const std::string line = format_picture(picture, values);
  const std::size_t overflows = count_percent(line) - count_percent(picture);
  fuzz::check(count_percent(line) >= count_percent(picture), "the picture's own % are kept");
  fuzz::check(overflows <= values.size(), "at most one % per value");
  if (overflows == 0) fuzz::check(line.size() == picture.size(), "a line keeps its length");
  fuzz::check(line.size() <=
                  picture.size() + values.size() * (kLongestExponentText + kMostExtraPositions + 1),
              "an overflow adds a bounded number of characters");
}

void check_text(std::string_view picture, std::string_view text) {
  const std::string line = format_picture(picture, text);
  fuzz::check(line.size() == picture.size(), "a text fills its field exactly");
  if (picture.find_first_of("#\\") == std::string_view::npos)
    fuzz::check(line == picture, "a picture without fields is copied");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view picture = input.substr(0, nul);
  if (nul == std::string_view::npos) {
    for (float value :
         {0.0f, -0.0f, 0.5f, -12.5f, 123.4f, 1000.0f, 0.005f, 9.995f, 99999.99f, 1e-30f, FLT_MAX,
          -FLT_MAX, std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
      check_numbers(picture, {value});
      check_numbers(picture, {value, value});
    }
    check_numbers(picture, {});
    check_text(picture, "AMOSTRA-COM-UM-NOME-LONGO");
    check_text(picture, "");
    return 0;
  }
  const std::string_view rest = input.substr(nul + 1);
  float values[2] = {0, 0};
  std::memcpy(values, rest.data(), std::min(rest.size(), sizeof values));
  check_numbers(picture, {values[0], values[1]});
  check_numbers(picture, {values[0]});
  check_text(picture, rest);
  return 0;
}
