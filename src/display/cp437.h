#pragma once
// Code page 437, the character set of the program's texts, in Unicode: the IBM PC's
// graphic characters, so 0x01-0x1F and 0x7F are the glyphs a VGA shows for them.
#include <cstdint>

char32_t cp437_to_unicode(std::uint8_t byte);
