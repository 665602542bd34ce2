#pragma once
// The figure as SVG: one panel per split Sample record, M against H in the report's units,
// each point with its error bars (dH across, dM up and down); hysteresis as a solid line
// with round markers, its mirror half (Segments 4 and 5) dotted, remanence dashed with
// square markers; the legend in a band above the panels.
#include <cstddef>
#include <string>
#include <vector>

#include "vsm-report/plot_layout.h"
#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

std::string svg_plot(const std::vector<SampleReport>& samples, const ReportUnits& units = {},
                     const PlotRanges& ranges = {});

// The same a panel at a time, for a figure of `panels` panels (the split records).
std::string svg_plot_start(std::size_t panels);
// The panel of the index-th split record; empty for a record that is not split.
std::string svg_plot_panel(const SampleReport& sample, std::size_t index, std::size_t panels,
                           const ReportUnits& units = {}, const PlotRanges& ranges = {});
std::string svg_plot_end();
