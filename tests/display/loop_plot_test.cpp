#include "display/loop_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/point_table.h"
#include "display/screen.h"
#include "support/test_screen.h"

namespace {

struct Range {
  float field_high, field_low, moment_high, moment_low;
};

void add_point(PointTable& table, int segment, float h, float dh, float m, float dm) {
  const int p = table.count(segment) + 1;
  table.field[segment][p] = h;
  table.field_spread[segment][p] = dh;
  table.moment[segment][p] = m;
  table.moment_error[segment][p] = dm;
  table.moment[segment][0] = static_cast<float>(p);
}

TEST(LoopPlot, MakesTheRangeNonEmptyAndSymmetricAndLabelsIt) {
  struct Case {
    Range before, after;
    std::string moment_label;  // row 3 from column 54
    std::string field_label;   // row 16 from column 76
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, {1, -1, 0.1f, -0.1f}, " .1 ", "   1"},
      {{300, -120, 0.5f, -0.8f}, {300, -300, 0.8f, -0.8f}, " .8 ", " 300"},
      {{20, -35.5f, 12.345f, 0}, {35.5f, -35.5f, 12.345f, -12.345f}, " 12.35 ", "  36"},
      {{250, 0, 0.02f, 0}, {250, -250, 0.1f, -0.1f}, " .1 ", " 250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.field_high);
    TestScreen t;
    const PointTable empty;
    Range r = c.before;
    draw_loop_plot(t.screen, empty, empty,
                   {r.field_high, r.field_low, r.moment_high, r.moment_low});
    EXPECT_EQ(r.field_high, c.after.field_high);
    EXPECT_EQ(r.field_low, c.after.field_low);
    EXPECT_EQ(r.moment_high, c.after.moment_high);
    EXPECT_EQ(r.moment_low, c.after.moment_low);
    EXPECT_EQ(t.screen.row_text(3).substr(53, c.moment_label.size()), c.moment_label);
    EXPECT_EQ(t.screen.row_text(16).substr(75, c.field_label.size()), c.field_label);
    EXPECT_EQ(t.screen.row_text(2).substr(35, 37), "Campo Aplicado (H) x Magnetizacao (M)");
  }
}

// A smaller range after a larger one: the old labels go with the old frame.
TEST(LoopPlot, ANewRangeLeavesNoTraceOfTheOldLabels) {
  TestScreen t;
  const PointTable empty;
  Range wide{1000, -1000, 54.96f, -54.96f};
  draw_loop_plot(t.screen, empty, empty,
                 {wide.field_high, wide.field_low, wide.moment_high, wide.moment_low});
  EXPECT_EQ(t.screen.row_text(3).substr(53, 7), " 54.96 ");
  Range narrow{0, 0, 0, 0};
  draw_loop_plot(t.screen, empty, empty,
                 {narrow.field_high, narrow.field_low, narrow.moment_high, narrow.moment_low});
  EXPECT_EQ(t.screen.row_text(3).substr(27, 53),
            std::string(26, ' ') + " .1 " + std::string(23, ' '));
  EXPECT_EQ(t.screen.row_text(16).substr(27, 53), std::string(48, ' ') + "   1 ");
}

TEST(LoopPlot, AFieldLabelTooWideForItsTemplateRunsOn) {
  TestScreen t;
  const PointTable empty;
  Range r{12345, -1, 1, -1};
  draw_loop_plot(t.screen, empty, empty, {r.field_high, r.field_low, r.moment_high, r.moment_low});
  EXPECT_EQ(t.screen.row_text(16).substr(75), "%1234");
  EXPECT_EQ(t.screen.row_text(17).substr(0, 2), "5 ");
  EXPECT_EQ(t.screen.cursor_row(), 18);
}

// The range of all zeros gives the window -1.1..1.1 mT by -0.11..0.11 uAm2 on the viewport
// (220, 24)-(636, 456): H maps to 428 + 189.09 H, M to 240 - 1963.6 M.
TEST(LoopPlot, DrawsPointsWithErrorBoxesAndOneChainPerTableAcrossEmptySegments) {
  TestScreen t;
  Screen& screen = t.screen;
  PointTable hysteresis, remanence;
  add_point(hysteresis, 1, -0.5f, 0.1f, 0.05f, 0.01f);
  hysteresis.field[1][2] = -0.9f;  // beyond the count: never drawn
  hysteresis.moment[1][2] = 0.09f;
  add_point(hysteresis, 3, 0.5f, 0.1f, 0.05f, 0.01f);  // Segment 2 is empty
  add_point(remanence, 1, -0.5f, 0, -0.05f, 0);
  add_point(remanence, 2, 0.5f, 0, -0.05f, 0);
  Range r{0, 0, 0, 0};
  draw_loop_plot(screen, hysteresis, remanence,
                 {r.field_high, r.field_low, r.moment_high, r.moment_low});

  struct Pixel {
    int x, y;
    std::uint8_t colour;
  };
  const Pixel expected[] = {
      {428, 100, Screen::kWhite},      // vertical axis
      {250, 240, Screen::kWhite},      // horizontal axis
      {523, 142, Screen::kWhite},      // the last hysteresis point
      {333, 142, Screen::kLightGrey},  // the first: the chain's line starts on it
      {400, 142, Screen::kLightGrey},  // the chain, across the empty Segment 2
      {460, 142, Screen::kLightGrey},  // the chain, nearer the last point
      {523, 122, Screen::kWhite},      // error box, top
      {523, 161, Screen::kWhite},      // error box, bottom
      {504, 142, Screen::kWhite},      // error box, left
      {541, 142, Screen::kWhite},      // error box, right
      {530, 150, Screen::kBlack},      // inside the box
      {530, 121, Screen::kBlack},      // above it
      {258, 63, Screen::kBlack},       // the slot beyond the count
      {523, 338, Screen::kWhite},      // the last remanence point
      {333, 338, Screen::kDarkGrey},   // the first, and the remanence chain
      {400, 338, Screen::kDarkGrey},   // the remanence chain
      {500, 338, Screen::kDarkGrey},   // the remanence chain
      {400, 339, Screen::kBlack},      // just below it
  };

  for (const Pixel& p : expected) {
    EXPECT_EQ(screen.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  }

  // No window and the whole screen as viewport afterwards.
  screen.point(0, 0, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(0, 0), Screen::kLightGrey);
}

// Nobody sees the pixels: the axes, points and chains are left out; the frame, its labels
// and the text grid are as drawn for a screen that is seen.
TEST(LoopPlot, UnseenLeavesOutTheLinesAndKeepsFrameAndText) {
  PointTable hysteresis;
  add_point(hysteresis, 1, -0.5f, 0.1f, 0.05f, 0.01f);
  add_point(hysteresis, 3, 0.5f, 0.1f, 0.05f, 0.01f);
  TestScreen seen, unseen;
  unseen.screen.set_plots_seen(false);
  for (TestScreen* t : {&seen, &unseen}) {
    Range r{0, 0, 0, 0};
    draw_loop_plot(t->screen, hysteresis, PointTable{},
                   {r.field_high, r.field_low, r.moment_high, r.moment_low});
  }

  for (int row = 1; row <= Screen::kRows; ++row)
    EXPECT_EQ(seen.screen.row_text(row), unseen.screen.row_text(row)) << row;
  EXPECT_EQ(seen.screen.pixel(428, 100), Screen::kWhite);  // vertical axis
  EXPECT_EQ(unseen.screen.pixel(428, 100), Screen::kBlack);
  EXPECT_EQ(seen.screen.pixel(400, 142), Screen::kLightGrey);  // the chain
  EXPECT_EQ(unseen.screen.pixel(400, 142), Screen::kBlack);
  EXPECT_EQ(unseen.screen.pixel(219, 100), Screen::kWhite);  // the frame's border
}

}  // namespace
