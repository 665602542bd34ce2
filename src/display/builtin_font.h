#pragma once
// The console font built into the program: the bytes of a console-setup PSF file (gzip as
// Debian ships it), embedded when the program is configured. Of the console-setup fonts,
// FullGreek-VGA16 holds the most of code page 437 (all but 0x10, 0x11, 0x86, 0x8D, 0x8F and
// 0x95): every box-drawing and block character, the plus-minus sign and the graphic
// characters of 0x01-0x1F.
#include <cstddef>
#include <cstdint>

extern const std::uint8_t builtin_font_bytes[];
extern const std::size_t builtin_font_size;
extern const char* const builtin_font_name;  // the file it was read from
