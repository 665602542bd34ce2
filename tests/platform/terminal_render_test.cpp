#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/utf8_text.h"

namespace {

struct Frame {
  std::unique_ptr<Screen::Snapshot> snapshot = std::make_unique<Screen::Snapshot>();
  Frame() {
    snapshot->graphics_mode = true;
    snapshot->text.fill(' ');
  }
  void set(int x, int y, std::uint8_t colour) { snapshot->pixels[y * Screen::kWidth + x] = colour; }
  void text(int row, int column, char ch) {
    snapshot->text[(row - 1) * Screen::kColumns + column - 1] = static_cast<std::uint8_t>(ch);
  }
};

std::string utf8(char32_t ch) {
  std::string s;
  append_utf8(s, ch);
  return s;
}

TEST(TerminalRender, EachDotStandsForAFourByFourBlockOfTheCell) {
  Frame f;
  // Cell row 2, column 3 covers pixels x 16..23, y 16..31.
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 2, 3), 0);
  f.set(16, 16, 15);  // top left: dot 1
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 2, 3), 0x2801);
  f.set(19, 19, 15);  // same block
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 2, 3), 0x2801);
  f.set(20, 16, 15);  // top right: dot 4
  f.set(17, 28, 15);  // bottom left: dot 7
  f.set(23, 31, 15);  // bottom right: dot 8
  f.set(21, 24, 15);  // third row right: dot 6
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 2, 3), 0x2800 + 0x01 + 0x08 + 0x40 + 0x80 + 0x20);
  // Neighbouring cells see none of it.
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 2, 2), 0);
  EXPECT_EQ(braille_for_cell(f.snapshot->pixels, 3, 3), 0);
}

TEST(TerminalRender, RowShowsTextOverGraphicsAndBrailleElsewhere) {
  Frame f;
  // A yellow (14) line through row 2, columns 1 and 2; a label in column 2 covers it.
  for (int x = 0; x < 16; ++x) f.set(x, 20, 14);
  f.text(2, 2, 'M');
  f.text(2, 5, '\xf1');
  const std::string row = render_terminal_row(*f.snapshot, 2);
  const std::string line_dots = utf8(0x2800 + 0x02 + 0x10);        // pixel row 4 of the cell
  EXPECT_EQ(row.substr(0, row.find(line_dots)), "\x1b[0;93;40m");  // yellow braille first
  const std::string expected_tail =
      line_dots + "\x1b[0;97;40mM  \u00b1" + std::string(75, ' ') + "\x1b[0m";
  EXPECT_EQ(row, "\x1b[0;93;40m" + expected_tail);
}

TEST(TerminalRender, NoBrailleOutsideTheGraphicsMode) {
  Frame f;
  f.set(0, 0, 15);
  f.snapshot->graphics_mode = false;
  EXPECT_EQ(render_terminal_row(*f.snapshot, 1),
            "\x1b[0;97;40m" + std::string(80, ' ') + "\x1b[0m");
}

}  // namespace
