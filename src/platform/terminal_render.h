#pragma once
// The screen as terminal text: the 80 x 30 text grid, and where a cell holds no text but
// the framebuffer has pixels lit in it (the graphs), a Unicode braille character whose
// 2 x 4 dots each stand for a 4 x 4 block of the cell's 8 x 16 pixels.
#include <string>

#include "display/screen.h"

// The braille character (U+2800 block) for the cell at text row and column (from 1), or
// 0 when none of its pixels is lit.
char32_t braille_for_cell(const Screen::Pixels& pixels, int row, int column);

// One row as UTF-8 with ANSI colours: text bright white, braille in the colour most of the
// cell's lit pixels have, all on black. Ends with the attributes reset.
std::string render_terminal_row(const Screen::Snapshot& snapshot, int row);
