#pragma once
// Code page 437, the character set of the program's texts, in Unicode and UTF-8: the IBM PC's
// graphic characters, so 0x01-0x1F and 0x7F are the glyphs a VGA shows for them.
#include <cstdint>
#include <string>
#include <string_view>

char32_t cp437_to_unicode(std::uint8_t byte);

void append_utf8(std::string& out, char32_t ch);
// Each byte as the character it shows on screen (0x00 as a blank).
std::string cp437_to_utf8(std::string_view cp437);
