#pragma once
// The LoopPlot: every stored point of the Sample with its error box, hysteresis points
// chained in light grey and remanence points in dark grey, on axes scaled symmetrically to
// the largest field and moment seen so far.
class Screen;
struct PointTable;

struct PlotRange {
  float& field_high;
  float& field_low;
  float& moment_high;
  float& moment_low;
};

// Makes the range non-empty and symmetric (written back), then redraws the plot.
void draw_loop_plot(Screen& screen, const PointTable& hysteresis, const PointTable& remanence,
                    PlotRange range);
