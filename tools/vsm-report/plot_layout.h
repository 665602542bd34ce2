#pragma once
// What the figures draw for each Sample, shared by the SVG and the PNG: the point chains in
// their styles, the ranges made symmetric about 0 (a loop is antisymmetric), the ticks, and
// the grid of panels.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

enum class SeriesStyle {
  hysteresis,  // HIS points in file order, with error bars
  mirror,      // HIS Segments 2 and 3 negated: Segments 4 and 5, the loop's other half
  remanence,   // REM points in file order (M after the field H was removed), with error bars
};

struct PlotSeries {
  SeriesStyle style;
  std::vector<CurvePoint> points;
};

struct AxisRange {
  double low = -1, high = 1;
};

// --field-range and --moment-range: the axes of every panel, in the report's units; none:
// each panel's axis from its own points.
struct PlotRanges {
  std::optional<AxisRange> field, moment;
};

struct SamplePlot {
  const SampleReport* sample = nullptr;
  std::vector<PlotSeries> series;
  AxisRange field;   // in the units' field unit
  AxisRange moment;  // in the units' moment unit
};

// Only split records are drawn: none for a record that is not. The points in the units.
std::optional<SamplePlot> sample_plot(const SampleReport& sample, const ReportUnits& units = {},
                                      const PlotRanges& ranges = {});

// The axes' names: "H (mT)" or "H (Oe)"; "M (µAm²)" or "M (emu)" in UTF-8 or code page 437.
std::string field_label(const ReportUnits& units);
std::string moment_label_utf8(const ReportUnits& units);
std::string moment_label_cp437(const ReportUnits& units);

struct Ticks {
  std::vector<double> values;
  int decimals = 0;  // enough to tell the tick labels apart
};
// Round values (1, 2 or 5 times a power of ten) across the range, about `target` of them.
Ticks axis_ticks(AxisRange range, int target);

struct PanelGrid {
  int columns = 1, rows = 1;
};
PanelGrid panel_grid(std::size_t panels);

// "NAME  0.25 g  1996-03-05" in UTF-8.
std::string plot_title(const SampleReport& sample);
