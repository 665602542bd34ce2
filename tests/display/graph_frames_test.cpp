/*
 * Draws the two empty graph frames on a test screen and probes single pixels and text cells of the
 * result. Two grey dots are set first, one in each plot area, so that black at those spots proves
 * the areas were cleared. After the table of border, axis and interior pixels come the titles, the
 * cursor position and finally one line that shows which viewport was left active.
 */
#include "display/graph_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "display/screen.h"
#include "support/test_screen.h"

namespace {

struct Pixel {
  int x, y;
  std::uint8_t colour;
};

TEST(GraphFrames, DrawsBothFramesWithAxesAndTitlesAndLeavesTheLoopViewport) {
  TestScreen t;
  Screen& screen = t.screen;
  screen.point(100, 300, Screen::kLightGrey);  // inside the SignalPlot: cleared
  screen.point(500, 100, Screen::kLightGrey);  // inside the LoopPlot: cleared
  draw_empty_frames(screen);

  const Pixel expected[] = {
      // SignalPlot: viewport (4, 232)-(212, 456), border one pixel outside, axis at y 344.
      {3, 300, Screen::kWhite},
      {213, 300, Screen::kWhite},
      {210, 231, Screen::kWhite},
      {100, 457, Screen::kWhite},
      {4, 344, Screen::kWhite},
      {212, 344, Screen::kWhite},
      {100, 343, Screen::kBlack},
      {100, 300, Screen::kBlack},
      {2, 300, Screen::kBlack},
      // LoopPlot: viewport (220, 24)-(636, 456), axes at y 240 and x 428.
      {219, 100, Screen::kWhite},
      {637, 100, Screen::kWhite},
      {600, 23, Screen::kWhite},
      {500, 457, Screen::kWhite},
      {220, 240, Screen::kWhite},
      {636, 240, Screen::kWhite},
      {428, 33, Screen::kWhite},
      {428, 456, Screen::kWhite},
      {500, 100, Screen::kBlack},
      {429, 100, Screen::kBlack},
      {500, 241, Screen::kBlack},
      {638, 100, Screen::kBlack},
  };
  // The probes keep clear of the titles: text columns 36 to 72 cover x 280 to 575 of row 2, so the
  // top border at y 23 is read at x 600.
  for (const Pixel& p : expected) {
    EXPECT_EQ(screen.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  }

  EXPECT_EQ(screen.row_text(15).substr(1, 25), "Sinal da Magnetizacao (M)");
  EXPECT_EQ(screen.row_text(2).substr(35, 37), "Campo Aplicado (H) x Magnetizacao (M)");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 1);

  // Drawing now lands in the LoopPlot's viewport, in its pixels.
  screen.line(0, 0, 1000, 0, Screen::kLightGrey);
  // With no window set, x 0 is the viewport's left edge at 220, and the end at 1000 is clipped at
  // 636. The border pixels at 219 and 637 must therefore stay white.
  EXPECT_EQ(screen.pixel(220, 24), Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(636, 24), Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(219, 24), Screen::kWhite);
  EXPECT_EQ(screen.pixel(637, 24), Screen::kWhite);
}

}  // namespace
