/*
 * Converts a character to its code page 437 byte, and decodes one multi-byte UTF-8 sequence at the
 * front of a text after checking its lead byte, length, continuation bytes and value.
 */
#include "platform/utf8_text.h"

#include "display/cp437.h"

namespace {
constexpr int kFirstPrintable = 0x20;
constexpr int kDelete = 0x7F;
}  // namespace

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  // Searches upwards, so the lowest matching byte wins; control codes and DEL are not candidates.
  for (int b = kFirstPrintable; b < 256; ++b)
    if (b != kDelete && cp437_to_unicode(static_cast<std::uint8_t>(b)) == ch)
      return static_cast<std::uint8_t>(b);
  return std::nullopt;
}

std::optional<Utf8Sequence> utf8_sequence_at(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // An ASCII byte also ends here, as only sequences of two to four bytes are decoded.
  if (length == 0 || text.size() < length) return std::nullopt;
  // The mask keeps the lead's payload bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
  char32_t ch = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (ch < shortest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return Utf8Sequence{ch, length};
}
