#include "platform/utf8_text.h"

#include "display/cp437.h"

namespace {
constexpr int kFirstPrintable = 0x20;
constexpr int kDelete = 0x7F;
}  // namespace

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  for (int b = kFirstPrintable; b < 256; ++b)
    if (b != kDelete && cp437_to_unicode(static_cast<std::uint8_t>(b)) == ch)
      return static_cast<std::uint8_t>(b);
  return std::nullopt;
}
