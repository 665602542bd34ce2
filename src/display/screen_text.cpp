// The Screen's text grid: the cursor, text that never scrolls, and the rows as text.
#include "display/screen.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "display/screen_parts.h"

using namespace screen_parts;

// Takes positions counted from 1 and checks neither, so callers keep them in range. Row 2, column
// 3 is text cell 82 and starts at pixel 10256. The whole cell is overwritten, so a blank erases
// what was drawn there.
void Screen::put_char_locked(int row, int column, std::uint8_t ch) {
  text_[(row - 1) * kColumns + (column - 1)] = ch;
  const GlyphPixels& glyph = glyph_pixels_[ch];
  std::uint8_t* const cell =
      &pixels_[((row - 1) * Font::kGlyphHeight) * kWidth + (column - 1) * Font::kGlyphWidth];
  for (int y = 0; y < Font::kGlyphHeight; ++y)
    std::memcpy(cell + y * kWidth, glyph[y].data(), Font::kGlyphWidth);
}

void Screen::locate(int row, int column) {
  Lock lock(mutex_);
  cursor_row_ = std::clamp(row, 1, kRows);
  // Column 81 cannot be set here, only reached by print.
  cursor_column_ = std::clamp(column, 1, kColumns);
  ++version_;
}

void Screen::print(std::string_view cp437) {
  Lock lock(mutex_);
  for (const char c : cp437) {
    // The wrap waits for the next character: text ending in column 80 leaves the cursor at 81, and
    // end_line then moves down one row, not two.
    if (cursor_column_ > kColumns) {
      if (cursor_row_ == kRows) break;  // the screen never scrolls
      ++cursor_row_;
      cursor_column_ = 1;
    }
    put_char_locked(cursor_row_, cursor_column_, static_cast<std::uint8_t>(c));
    ++cursor_column_;
  }
  ++version_;
}

void Screen::end_line() {
  Lock lock(mutex_);
  if (cursor_row_ < kRows) ++cursor_row_;
  cursor_column_ = 1;
  ++version_;
}

int Screen::cursor_row() const {
  Lock lock(mutex_);
  return cursor_row_;
}

int Screen::cursor_column() const {
  Lock lock(mutex_);
  return cursor_column_;
}

std::string Screen::row_text(int row) const {
  // A row out of range throws here, whereas locate clamps it.
  if (row < 1 || row > kRows)
    throw std::out_of_range("Screen::row_text: no row " + std::to_string(row));
  Lock lock(mutex_);
  const auto begin = text_.begin() + (row - 1) * kColumns;
  return std::string(begin, begin + kColumns);
}
