#include "display/loop_plot.h"

#include <algorithm>

#include "core/point_table.h"
#include "display/graph_frames.h"
#include "display/picture.h"
#include "display/screen.h"
#include "numeric/number_text.h"
#include "numeric/round_decimals.h"

namespace {

constexpr int kSegments = 5;
constexpr int kPointsPerSegment = 20;  // the table's capacity
constexpr double kMargin = 1.1;        // the window reaches 10 % beyond the largest values
// The scale labels: the moment above the frame's centre, the field at its right edge.
constexpr int kMomentLabelRow = 3;
constexpr int kMomentLabelColumn = (kLoopFrame.col1 + kLoopFrame.col2) / 2;
constexpr int kFieldLabelRow = 16;
constexpr int kFieldLabelColumn = kLoopFrame.col2 - 4;

// An empty side of the range gets a unit extent, then the range is made symmetric about 0.
void make_range_symmetric(float& high, float& low, float unit) {
  if (high == 0) high = unit;
  if (low == 0) low = -unit;
  if (-low < high) {
    low = -high;
  } else {
    high = -low;
  }
}

// One chain through the stored points of all Segments, each point with its error box.
void draw_points(Screen::Drawing& drawing, const PointTable& table, std::uint8_t chain_colour) {
  bool joined = false;
  for (int s = 1; s <= kSegments; ++s) {
    const int count = std::clamp(table.count(s), 0, kPointsPerSegment);
    for (int p = 1; p <= count; ++p) {
      const double h = table.field[s][p];
      const double dh = table.field_spread[s][p];
      const double m = table.moment[s][p];
      const double dm = table.moment_error[s][p];
      if (joined) drawing.line_to(h, m, chain_colour);
      joined = true;
      drawing.box(h - dh, m - dm, h + dh, m + dm);
      drawing.point(h, m);
    }
  }
}

}  // namespace

void draw_loop_plot(Screen& screen, const PointTable& hysteresis, const PointTable& remanence,
                    PlotRange range) {
  // Written back: the next points of the Sample widen the range from here.
  make_range_symmetric(range.field_high, range.field_low, 1);
  make_range_symmetric(range.moment_high, range.moment_low, 0.1f);

  open_frame(screen, kLoopFrame);
  write_loop_title(screen);

  screen.locate(kMomentLabelRow, kMomentLabelColumn);
  screen.print(standard_number_text(round_decimals(range.moment_high, 2)) + " ");
  screen.locate(kFieldLabelRow, kFieldLabelColumn);
  screen.print(format_picture("####", {range.field_high}));
  screen.end_line();

  const double field_low = kMargin * range.field_low, field_high = kMargin * range.field_high;
  const double moment_low = kMargin * range.moment_low, moment_high = kMargin * range.moment_high;
  screen.set_window(field_low, moment_low, field_high, moment_high);
  if (screen.plots_seen()) {
    screen.line(0, moment_low, 0, moment_high);
    screen.line(field_low, 0, field_high, 0);
    Screen::Drawing drawing(screen);
    draw_points(drawing, hysteresis, Screen::kLightGrey);
    draw_points(drawing, remanence, Screen::kDarkGrey);
  }

  screen.reset_viewport();
  screen.remove_window();
}
