#include "display/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "support/test_screen.h"

namespace {

std::string padded(std::string text) {
  text.resize(Screen::kColumns, ' ');
  return text;
}

class ScreenTest : public ::testing::Test {
 protected:
  Screen& screen = test_screen_.screen;

  // True when the cell at (row, column) shows the font's glyph of ch, white on black.
  bool cell_shows(int row, int column, std::uint8_t ch) const {
    const Font::Glyph& glyph = test_font().glyph(ch);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool on = (glyph[y] & (0x80 >> x)) != 0;
        const auto expected = on ? Screen::kWhite : Screen::kBlack;
        if (screen.pixel(8 * (column - 1) + x, 16 * (row - 1) + y) != expected) return false;
      }
    }
    return true;
  }

 private:
  TestScreen test_screen_;
};

TEST_F(ScreenTest, TextWrapsAtColumn80AndNeverScrollsPastRow30) {
  screen.locate(29, 79);
  screen.print("XYZ");
  EXPECT_EQ(screen.row_text(29), padded(std::string(78, ' ') + "XY"));
  EXPECT_EQ(screen.row_text(30), padded("Z"));

  screen.locate(30, 75);
  screen.print("ABCDEFGHIJ");
  EXPECT_EQ(screen.row_text(30), padded("Z" + std::string(73, ' ') + "ABCDEF"));
  EXPECT_EQ(screen.row_text(29), padded(std::string(78, ' ') + "XY"));
  EXPECT_EQ(screen.cursor_row(), 30);
  EXPECT_EQ(screen.cursor_column(), 81);
  EXPECT_TRUE(cell_shows(30, 80, 'F'));

  screen.end_line();
  EXPECT_EQ(screen.cursor_row(), 30);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.row_text(1), padded(""));
}

TEST_F(ScreenTest, EndLineAfterAFullRowAdvancesOneRow) {
  screen.locate(5, 1);
  screen.print(std::string(80, '-'));
  screen.end_line();
  EXPECT_EQ(screen.cursor_row(), 6);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.print("ok");
  EXPECT_EQ(screen.row_text(6), padded("ok"));
}

TEST_F(ScreenTest, TextIsDrawnWithTheFontAndIgnoresTheViewport) {
  screen.set_viewport(300, 300, 310, 310, Screen::kWhite);
  screen.locate(2, 3);
  screen.print("A\xF1");
  EXPECT_EQ(screen.row_text(2).substr(2, 2), "A\xF1");
  EXPECT_TRUE(cell_shows(2, 3, 'A'));
  EXPECT_TRUE(cell_shows(2, 4, 0xF1));
  EXPECT_EQ(screen.cursor_column(), 5);
}

TEST_F(ScreenTest, ViewportHasItsBorderOutsideAndClipsDrawing) {
  screen.set_viewport(100, 100, 199, 149, Screen::kWhite);
  for (const auto& [x, y] : {std::pair{99, 99}, {200, 150}, {99, 120}, {150, 150}}) {
    EXPECT_EQ(screen.pixel(x, y), Screen::kWhite) << x << "," << y;
  }
  EXPECT_EQ(screen.pixel(100, 100), Screen::kBlack);

  // Without a window, coordinates are pixels from the viewport's corner.
  screen.line(-50, 10, 500, 10, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(100, 110), Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(199, 110), Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(99, 110), Screen::kWhite);  // the border is not drawing area
  EXPECT_EQ(screen.pixel(201, 110), Screen::kBlack);

  screen.box(5, 5, 20, 30, Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(105, 105), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(120, 130), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(110, 120), Screen::kBlack);

  screen.clear_viewport();
  EXPECT_EQ(screen.pixel(100, 110), Screen::kBlack);
  EXPECT_EQ(screen.pixel(105, 105), Screen::kBlack);
  EXPECT_EQ(screen.pixel(99, 110), Screen::kWhite);

  screen.reset_viewport();
  screen.point(0, 0, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(0, 0), Screen::kLightGrey);
}

// Clearing a viewport clears the text cells wholly inside it, as their pixels are gone;
// cells it only cuts into keep their characters.
TEST_F(ScreenTest, ClearingAViewportClearsTheTextCellsInsideIt) {
  for (int row = 1; row <= 5; ++row) {
    screen.locate(row, 1);
    screen.print("ABCDEFGH");
  }
  // Pixels (12, 20) to (47, 63): columns 3 to 6 wholly (16..47), rows 3 and 4 (32..63).
  screen.set_viewport(12, 20, 47, 63, Screen::kWhite);
  screen.clear_viewport();
  EXPECT_EQ(screen.row_text(1), padded("ABCDEFGH"));
  EXPECT_EQ(screen.row_text(2), padded("ABCDEFGH"));
  EXPECT_EQ(screen.row_text(3), padded("AB    GH"));
  EXPECT_EQ(screen.row_text(4), padded("AB    GH"));
  EXPECT_EQ(screen.row_text(5), padded("ABCDEFGH"));

  // The whole screen, up to column 80 and row 30.
  screen.locate(30, 80);
  screen.print("Z");
  screen.reset_viewport();
  screen.clear_viewport();
  for (int row = 1; row <= Screen::kRows; ++row) EXPECT_EQ(screen.row_text(row), padded(""));
}

// A line between pixel ends lights one pixel per step along its longer axis, the other
// coordinate i x minor / major rounded half up, for every slope and direction.
TEST_F(ScreenTest, LinesLightOnePixelPerStepRoundedHalfUp) {
  for (const auto& [dx, dy] : {std::pair{7, 3},
                               {3, 7},
                               {-9, 4},
                               {5, -5},
                               {-6, -1},
                               {0, 4},
                               {12, 0},
                               {-2, 9},
                               {37, 11},
                               {1, 36}}) {
    TestScreen fresh;
    Screen& s = fresh.screen;
    s.line(300, 200, 300 + dx, 200 + dy, Screen::kLightGrey);
    const int major = std::max(std::abs(dx), std::abs(dy));
    const int minor = std::min(std::abs(dx), std::abs(dy));
    int lit = 0;
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x) lit += s.pixel(x, y) == Screen::kLightGrey ? 1 : 0;
    EXPECT_EQ(lit, major + 1) << dx << "," << dy;
    for (int i = 0; i <= major; ++i) {
      const int across = (2 * i * minor + major) / (2 * std::max(major, 1));
      const int x =
          300 + (std::abs(dx) >= std::abs(dy) ? i * (dx < 0 ? -1 : 1) : across * (dx < 0 ? -1 : 1));
      const int y =
          200 + (std::abs(dx) >= std::abs(dy) ? across * (dy < 0 ? -1 : 1) : i * (dy < 0 ? -1 : 1));
      EXPECT_EQ(s.pixel(x, y), Screen::kLightGrey) << dx << "," << dy << " step " << i;
    }
  }
}

TEST_F(ScreenTest, WindowMapsLinearlyWithYUpwards) {
  screen.set_viewport(100, 100, 200, 150, Screen::kWhite);
  screen.set_window(-1, -1, 1, 1);
  struct Case {
    double x, y;
    int px, py;
  };
  for (const Case c : {Case{-1, 1, 100, 100},
                       {1, -1, 200, 150},
                       {0, 0, 150, 125},
                       {0.5, 0.6, 175, 110},
                       {-0.9, -0.52, 105, 138}}) {
    screen.point(c.x, c.y, Screen::kLightGrey);
    EXPECT_EQ(screen.pixel(c.px, c.py), Screen::kLightGrey) << c.x << "," << c.y;
  }
  // line_to starts at the pen, the last point set.
  screen.point(-1, 0);
  screen.line_to(1, 0, Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(100, 125), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(199, 125), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(150, 124), Screen::kBlack);

  // The window stays when the viewport changes and is mapped onto the new one.
  screen.set_viewport(300, 300, 400, 400, Screen::kWhite);
  screen.point(0, 0, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(350, 350), Screen::kLightGrey);
  screen.remove_window();
  screen.point(0, 0, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(300, 300), Screen::kLightGrey);
}

TEST_F(ScreenTest, LinesFromFarOutsideDrawTheirVisiblePartExactly) {
  screen.set_viewport(100, 100, 200, 150, Screen::kWhite);
  screen.set_window(-1, -1, 1, 1);
  screen.line(-1e12, 0, 1e12, 0, Screen::kLightGrey);
  for (int x = 100; x <= 200; ++x) ASSERT_EQ(screen.pixel(x, 125), Screen::kLightGrey) << x;

  // A steep line through the centre: the pixel at the centre column is where it crosses.
  screen.line(-1e-3, -1e9, 1e-3, 1e9, Screen::kDarkGrey);
  for (int y = 100; y <= 150; ++y) ASSERT_EQ(screen.pixel(150, y), Screen::kDarkGrey) << y;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  screen.line(nan, 0, 1, 0, Screen::kBlack);
  screen.box(-1, -1, nan, 1, Screen::kBlack);
  EXPECT_EQ(screen.pixel(150, 125), Screen::kDarkGrey);
}

TEST_F(ScreenTest, EnteringTheModeClearsEverythingAndSnapshotsMatch) {
  screen.locate(4, 4);
  screen.print("x");
  screen.set_viewport(10, 10, 20, 20, Screen::kWhite);
  screen.set_window(0, 0, 1, 1);
  screen.enter_graphics_mode();
  EXPECT_TRUE(screen.in_graphics_mode());
  EXPECT_EQ(screen.row_text(4), padded(""));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.pixel(10, 9), Screen::kBlack);
  screen.point(1, 1, Screen::kLightGrey);  // no viewport, no window: a screen pixel
  EXPECT_EQ(screen.pixel(1, 1), Screen::kLightGrey);

  Screen::Snapshot shot;
  screen.snapshot(shot);
  EXPECT_EQ(shot.version, screen.version());
  EXPECT_EQ(shot.pixels[1 * Screen::kWidth + 1], Screen::kLightGrey);
  EXPECT_TRUE(shot.graphics_mode);

  screen.leave_graphics_mode();
  EXPECT_FALSE(screen.in_graphics_mode());
  EXPECT_EQ(screen.pixel(1, 1), Screen::kBlack);
  EXPECT_GT(screen.version(), shot.version);
}

// A line or box cut by a viewport lights exactly the pixels of the whole figure that lie
// inside it: each figure is drawn once on a viewport and once on the whole screen, where it
// is not cut (lines as four lines for a box), and the two must agree inside the viewport
// and leave everything else outside it black. The viewports are small enough for figures
// to enter and leave them through every side and corner.
TEST(ScreenClipping, CutFiguresLightExactlyTheirPixelsInsideTheViewport) {
  std::mt19937 generator(3);
  std::uniform_int_distribution<int> on_screen_x(0, Screen::kWidth - 1);
  std::uniform_int_distribution<int> on_screen_y(0, Screen::kHeight - 1);
  std::uniform_int_distribution<int> offset(-40, 40);
  struct View {
    int x1, y1, x2, y2;
  };
  const View views[] = {
      {200, 150, 260, 190}, {300, 100, 301, 300}, {50, 240, 500, 241}, {400, 300, 400, 300}};
  int cut_figures = 0;  // lit both inside the viewport and outside it
  for (const View& v : views) {
    for (int n = 0; n < 60; ++n) {
      TestScreen cut, whole;
      cut.screen.set_viewport(v.x1, v.y1, v.x2, v.y2, Screen::kBlack);
      // Endpoints anywhere on the screen, or near the viewport so that short and steep
      // figures cross its edges too.
      const bool near = n % 2 == 0;
      const int ax = near ? v.x1 + offset(generator) : on_screen_x(generator);
      const int ay = near ? v.y1 + offset(generator) : on_screen_y(generator);
      const int bx = near ? v.x2 + offset(generator) : on_screen_x(generator);
      const int by = near ? v.y2 + offset(generator) : on_screen_y(generator);
      const bool box = n % 3 == 0;
      // Without a window the viewport's coordinates start at its corner.
      if (box) {
        cut.screen.box(ax - v.x1, ay - v.y1, bx - v.x1, by - v.y1, Screen::kLightGrey);
        whole.screen.line(ax, ay, bx, ay, Screen::kLightGrey);
        whole.screen.line(bx, ay, bx, by, Screen::kLightGrey);
        whole.screen.line(bx, by, ax, by, Screen::kLightGrey);
        whole.screen.line(ax, by, ax, ay, Screen::kLightGrey);
      } else {
        cut.screen.line(ax - v.x1, ay - v.y1, bx - v.x1, by - v.y1, Screen::kLightGrey);
        whole.screen.line(ax, ay, bx, by, Screen::kLightGrey);
      }
      Screen::Snapshot c, w;
      cut.screen.snapshot(c);
      whole.screen.snapshot(w);
      bool lit_inside = false, lit_outside = false;
      int wrong = -1;  // the first pixel that differs
      for (int at = 0; at < Screen::kWidth * Screen::kHeight && wrong < 0; ++at) {
        const int x = at % Screen::kWidth, y = at / Screen::kWidth;
        const bool inside = x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2;
        const std::uint8_t figure = w.pixels[static_cast<std::size_t>(at)];
        const std::uint8_t expected = inside ? figure : Screen::kBlack;
        if (c.pixels[static_cast<std::size_t>(at)] != expected) wrong = at;
        lit_inside = lit_inside || (figure != Screen::kBlack && inside);
        lit_outside = lit_outside || (figure != Screen::kBlack && !inside);
      }
      ASSERT_EQ(wrong, -1) << (box ? "box " : "line ") << ax << "," << ay << " " << bx << "," << by
                           << " at " << wrong % Screen::kWidth << "," << wrong / Screen::kWidth;
      cut_figures += lit_inside && lit_outside ? 1 : 0;
    }
  }
  EXPECT_GT(cut_figures, 60);
}

}  // namespace
