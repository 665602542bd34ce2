/*
 * Turns one row of a screen snapshot into UTF-8 with ANSI colour sequences. Each cell becomes its
 * text character or, when it is blank in graphics mode, a braille character built from the pixels
 * behind it. The colour of a braille cell is counted from the same pixels, and a colour sequence
 * goes out only where it differs from the one in force.
 */
#include "platform/terminal_render.h"

#include <array>

#include "display/cp437.h"
#include "platform/utf8_text.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kDotWidth = 4;   // pixels per braille dot, across
constexpr int kDotHeight = 4;  // and down
constexpr char32_t kBrailleBlank = 0x2800;
// Bit of each dot in the braille code, by dot row (0..3) and dot column (0..1).
constexpr int kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// VGA colour index to the ANSI colour number: the VGA order is blue-green-red, ANSI's is
// red-green-blue.
constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kAnsiForeground = 30;
constexpr int kAnsiBrightForeground = 90;
constexpr const char* kTextAttributes = "\x1b[0;97;40m";

// Takes 0 to 15. The upper eight use the bright range: 12 gives 90 + kVgaToAnsi[4] = 91.
std::string colour_attributes(int vga_colour) {
  const int ansi = vga_colour < 8 ? kAnsiForeground + kVgaToAnsi[vga_colour]
                                  : kAnsiBrightForeground + kVgaToAnsi[vga_colour - 8];
  return "\x1b[0;" + std::to_string(ansi) + ";40m";
}

bool is_blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0;
}

// The colour most of the cell's lit pixels have.
int cell_colour(const Screen::Pixels& pixels, int row, int column) {
  std::array<int, 16> counts{};
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  for (int y = y0; y < y0 + kCellHeight; ++y)
    for (int x = x0; x < x0 + kCellWidth; ++x) ++counts[pixels[y * Screen::kWidth + x] & 0x0F];
  // Black is left out of the count, and the search starts from white, so a tie with white stays
  // white.
  int best = Screen::kWhite;
  for (int c = 1; c < 16; ++c)
    if (counts[c] > counts[best]) best = c;
  return best;
}

}  // namespace

char32_t braille_for_cell(const Screen::Pixels& pixels, int row, int column) {
  // Rows and columns count from 1, pixels from 0. A lit pixel at x 5, y 9 within the cell sets
  // kDotBit[2][1], which is 0x20.
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  int bits = 0;
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x)
      if (pixels[(y0 + y) * Screen::kWidth + x0 + x] != Screen::kBlack)
        bits |= kDotBit[y / kDotHeight][x / kDotWidth];
  // 0 rather than the blank braille character, so that the caller draws the cell as text.
  return bits == 0 ? 0 : kBrailleBlank + static_cast<char32_t>(bits);
}

std::string render_terminal_row(const Screen::Snapshot& snapshot, int row) {
  std::string out;
  std::string current;  // attributes in force
  // The attributes in force start out empty, so the first cell of a row always sends its own.
  const auto use = [&](const std::string& attributes) {
    if (attributes != current) out += attributes;
    current = attributes;
  };
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const std::uint8_t ch = snapshot.text[(row - 1) * Screen::kColumns + column - 1];
    const char32_t braille =
        is_blank(ch) && snapshot.graphics_mode ? braille_for_cell(snapshot.pixels, row, column) : 0;
    if (braille != 0) {
      use(colour_attributes(cell_colour(snapshot.pixels, row, column)));
      append_utf8(out, braille);
    } else {
      use(kTextAttributes);
      append_utf8(out, cp437_to_unicode(ch));
    }
  }
  out += "\x1b[0m";
  return out;
}
