#pragma once
// The figure on the program's own 640 x 480 VGA screen, written as PNG: the panels of
// svg_plot in a grid, hysteresis in yellow with crosses, its mirror half in dark grey,
// remanence in light cyan with boxes, error bars in the curve's colour; labels in the
// screen font's code page 437 text grid, the ticks at round values with their labels.
#include <cstddef>
#include <string>
#include <vector>

#include "vsm-report/plot_layout.h"
#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

class Screen;

void draw_png_plot(Screen& screen, const std::vector<SampleReport>& samples);

// The same a panel at a time, for a figure of `panels` panels (the split records): the
// heading first, then each split record's panel (a record that is not split draws none).
void draw_png_heading(Screen& screen, const ReportUnits& units = {});
void draw_png_panel(Screen& screen, const SampleReport& sample, std::size_t index,
                    std::size_t panels, const ReportUnits& units = {},
                    const PlotRanges& ranges = {});
// The most panels the screen holds with their ticks and curves readable.
std::size_t png_panel_capacity();
