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

void append_utf8(std::string& out, char32_t ch) {
  const auto continuation = [](char32_t bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += continuation(ch);
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += continuation(ch >> 6);
    out += continuation(ch);
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += continuation(ch >> 12);
    out += continuation(ch >> 6);
    out += continuation(ch);
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
  return out;
}
