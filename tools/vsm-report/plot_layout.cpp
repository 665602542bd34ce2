/*
 * Turns a split record into what a figure draws: chains of points in the report's units, an axis
 * range for each quantity, and the text and grid around them. The points are copied segment by
 * segment, negated for the loop's other half, and scaled; the ranges are then measured on the
 * scaled points, so both share one unit. Tick and grid arithmetic depends only on its arguments.
 */
#include "vsm-report/plot_layout.h"

#include <algorithm>
#include <cmath>

#include "vsm-report/figure_text.h"

namespace {
constexpr double kMargin = 1.1;  // the axes reach 10 % beyond the largest values
// The smallest half range of an axis: where every point lies at 0.
constexpr double kUnitField_mt = 1;
constexpr double kUnitMoment_uam2 = 0.1;

// Works on its own copy, so the sample's stored points stay unscaled; the spreads take their
// value's factor and keep their proportion to it.
std::vector<CurvePoint> in_units(std::vector<CurvePoint> points, const ReportUnits& units) {
  const double h = units.field().factor, m = units.moment().factor;
  for (CurvePoint& p : points) {
    p.field = static_cast<float>(p.field * h);
    p.field_spread = static_cast<float>(p.field_spread * h);
    p.moment = static_cast<float>(p.moment * m);
    p.moment_error = static_cast<float>(p.moment_error * m);
  }
  return points;
}

std::vector<CurvePoint> in_order(const Curve& curve) {
  std::vector<CurvePoint> points;
  for (int s = 1; s <= 3; ++s)
    points.insert(points.end(), curve.segment[s].begin(), curve.segment[s].end());
  return points;
}

// Only the values change sign; the spreads are magnitudes and stay as they are.
std::vector<CurvePoint> mirrored(const Curve& hysteresis) {
  std::vector<CurvePoint> points;
  for (int s = 2; s <= 3; ++s) {
    for (CurvePoint p : hysteresis.segment[s]) {
      p.field = -p.field;
      p.moment = -p.moment;
      points.push_back(p);
    }
  }
  return points;
}

// A largest value of 200 gives -220 to 220; 0 or a value that is not finite gives the unit, so the
// range never has zero width.
AxisRange symmetric(double largest, double unit) {
  const double extent = largest > 0 && std::isfinite(largest) ? kMargin * largest : unit;
  return {-extent, extent};
}
}  // namespace

std::optional<SamplePlot> sample_plot(const SampleReport& sample, const ReportUnits& units,
                                      const PlotRanges& ranges) {
  if (sample.split == SplitMethod::none) return std::nullopt;
  SamplePlot plot;
  // The plot only points to the sample, which must outlive it.
  plot.sample = &sample;
  if (!sample.hysteresis.empty()) {
    plot.series.push_back({SeriesStyle::hysteresis, in_units(in_order(sample.hysteresis), units)});
    if (std::vector<CurvePoint> mirror = mirrored(sample.hysteresis); !mirror.empty())
      plot.series.push_back({SeriesStyle::mirror, in_units(std::move(mirror), units)});
  }
  if (!sample.remanence.empty())
    plot.series.push_back({SeriesStyle::remanence, in_units(in_order(sample.remanence), units)});
  // The extents reach to the ends of the error bars, not just to the points.
  double field = 0, moment = 0;
  for (const PlotSeries& series : plot.series) {
    for (const CurvePoint& p : series.points) {
      field = std::max(field, std::fabs(double{p.field}) + std::fabs(double{p.field_spread}));
      moment = std::max(moment, std::fabs(double{p.moment}) + std::fabs(double{p.moment_error}));
    }
  }
  plot.field = ranges.field.value_or(symmetric(field, kUnitField_mt * units.field().factor));
  plot.moment = ranges.moment.value_or(symmetric(moment, kUnitMoment_uam2 * units.moment().factor));
  return plot;
}

std::string field_label(const ReportUnits& units) {
  return "H (" + units.field().name + ")";
}

std::string moment_label_utf8(const ReportUnits& units) {
  return units.system == UnitSystem::si ? "M (\u00b5Am\u00b2)" : "M (" + units.moment().name + ")";
}

// The A is written \x41 because a hex escape takes in every hex digit after it, and a plain A
// would join \xe6.
std::string moment_label_cp437(const ReportUnits& units) {
  return units.system == UnitSystem::si ? "M (\xe6\x41m\xfd)" : "M (" + units.moment().name + ")";
}

// For -220 to 220 and a target of 5, rough is 88 and power 10; the first step not below 88 is 100,
// giving ticks from -200 to 200.
Ticks axis_ticks(AxisRange range, int target) {
  Ticks ticks;
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span) || target < 1) return ticks;
  const double rough = span / target;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // Multiplying k keeps rounding errors from adding up over the ticks, and a -0 is stored as plain
  // 0.
  for (double k = std::ceil(range.low / step); k * step <= range.high; k += 1)
    ticks.values.push_back(k * step == 0 ? 0.0 : k * step);
  // A step of 0.05 gives 2 decimals, a step of 100 none.
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
  return ticks;
}

// 5 panels give 3 columns and 2 rows; 0 panels keep the 1 by 1 default, avoiding a division by
// zero columns.
PanelGrid panel_grid(std::size_t panels) {
  PanelGrid grid;
  if (panels == 0) return grid;
  grid.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panels))));
  grid.rows = static_cast<int>((panels + static_cast<std::size_t>(grid.columns) - 1) /
                               static_cast<std::size_t>(grid.columns));
  return grid;
}

std::string plot_title(const SampleReport& sample) {
  return utf8_name(sample.name) + "  " + point_number(sample.mass) + " g  " +
         utf8_name(iso_date(sample.date));
}
