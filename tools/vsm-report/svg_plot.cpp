/*
 * Builds the figure as SVG text: svg_plot_start opens the root element and draws the legend,
 * svg_plot_panel gives one group per split record, and svg_plot_end closes the root. The pieces
 * must be joined in that order and with the same panel count, because the image size and each
 * panel's place both come from it. Within a panel, a Frame maps field and moment to image
 * coordinates, and axes and series draw through it. svg_plot runs the whole sequence for a list of
 * Samples.
 */
#include "vsm-report/svg_plot.h"

#include <algorithm>

#include "vsm-report/figure_text.h"
#include "vsm-report/plot_layout.h"

namespace {
// Sizes are in SVG user units. The margins leave a plot area of 520 - 80 - 20 = 420 by 400 - 40 -
// 50 = 310, and must hold the title, tick labels and axis labels, which are placed at fixed
// offsets from that area.
constexpr int kPanelWidth = 520;
constexpr int kPanelHeight = 400;
constexpr int kLeft = 80, kRight = 20, kTop = 40, kBottom = 50;  // plot area inside a panel
constexpr int kLegendHeight = 24;                                // the band above the panels
constexpr int kTicks = 6;
constexpr double kMarkerRadius = 2.5;
constexpr const char* kHysteresisColour = "#1f4e9e";
constexpr const char* kRemanenceColour = "#c0392b";

// Works byte by byte in one pass, so an "&" it has written is not escaped again, and the bytes of
// UTF-8 characters pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string num(double value) {
  return fixed_number(value, 2);
}

// Maps the Sample's ranges onto the panel's plot area.
struct Frame {
  // x0 and y0 are the top left corner of the plot area. Both ranges need high different from low,
  // since the mapping divides by the difference. Values outside a range are not clamped and land
  // outside the area.
  double x0, y0, width, height;
  AxisRange field, moment;
  // With a range of -300 to 300, x0 = 80 and width = 420, a field of 0 falls at 80 + 0.5 * 420 =
  // 290.
  double x(double h) const { return x0 + (h - field.low) / (field.high - field.low) * width; }
  // SVG's y grows downwards, so the moment is measured up from the bottom edge: with y0 = 64 and
  // height = 310, the low end is at 374 and the high end at 64.
  double y(double m) const {
    return y0 + height - (m - moment.low) / (moment.high - moment.low) * height;
  }
};

void axes(std::string& out, const Frame& f, const ReportUnits& units) {
  out += "<rect x=\"" + num(f.x0) + "\" y=\"" + num(f.y0) + "\" width=\"" + num(f.width) +
         "\" height=\"" + num(f.height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
  // One path holds both zero lines, H = 0 from top to bottom and M = 0 from left to right.
  out += "<path d=\"M" + num(f.x(0)) + " " + num(f.y0) + "V" + num(f.y0 + f.height) + "M" +
         num(f.x0) + " " + num(f.y(0)) + "H" + num(f.x0 + f.width) +
         "\" stroke=\"#bbb\" stroke-width=\"0.8\"/>\n";
  // The number of decimals belongs to the whole axis, so its labels are all written alike.
  const Ticks field_ticks = axis_ticks(f.field, kTicks);
  for (const double h : field_ticks.values) {
    out += "<path d=\"M" + num(f.x(h)) + " " + num(f.y0 + f.height) + "v5\" stroke=\"#444\"/>";
    out += "<text x=\"" + num(f.x(h)) + "\" y=\"" + num(f.y0 + f.height + 18) +
           "\" text-anchor=\"middle\">" + fixed_number(h, field_ticks.decimals) + "</text>\n";
  }
  const Ticks moment_ticks = axis_ticks(f.moment, kTicks);
  for (const double m : moment_ticks.values) {
    out += "<path d=\"M" + num(f.x0) + " " + num(f.y(m)) + "h-5\" stroke=\"#444\"/>";
    // Text is placed by its baseline; 4 units down roughly centres the digits on the tick.
    out += "<text x=\"" + num(f.x0 - 8) + "\" y=\"" + num(f.y(m) + 4) + "\" text-anchor=\"end\">" +
           fixed_number(m, moment_ticks.decimals) + "</text>\n";
  }
  out += "<text x=\"" + num(f.x0 + f.width / 2) + "\" y=\"" + num(f.y0 + f.height + 40) +
         "\" text-anchor=\"middle\">" + field_label(units) + "</text>\n";
  // Moved first and then rotated, so the label turns about its own anchor and reads upwards.
  out += "<text transform=\"translate(" + num(f.x0 - 62) + " " + num(f.y0 + f.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + moment_label_utf8(units) + "</text>\n";
}

// Each dash attribute starts with a space because callers append it straight after a closing
// quote.
const char* dash_of(SeriesStyle style) {
  switch (style) {
    case SeriesStyle::hysteresis:
      return "";
    case SeriesStyle::mirror:
      return " stroke-dasharray=\"2 3\"";
    case SeriesStyle::remanence:
      break;
  }
  return " stroke-dasharray=\"6 3\"";
}

void series(std::string& out, const Frame& f, const PlotSeries& s) {
  const bool remanence = s.style == SeriesStyle::remanence;
  const char* colour = remanence ? kRemanenceColour : kHysteresisColour;
  std::string path;
  // The path is empty only at the first point, which moves the pen; the others draw lines in the
  // order of the points.
  for (const CurvePoint& p : s.points)
    path += (path.empty() ? "M" : "L") + num(f.x(p.field)) + " " + num(f.y(p.moment));
  out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
         (s.style == SeriesStyle::mirror ? "1" : "1.5") + "\"" + dash_of(s.style) + "/>\n";
  // The mirror half is a line only, without markers or error bars.
  if (s.style == SeriesStyle::mirror) return;
  for (const CurvePoint& p : s.points) {
    const double x = f.x(p.field), y = f.y(p.moment);
    // The bars span field_spread and moment_error to either side, not the sigma fields. Both ends
    // go through the Frame, so they scale with the axes.
    out += "<path d=\"M" + num(f.x(p.field - p.field_spread)) + " " + num(y) + "H" +
           num(f.x(p.field + p.field_spread)) + "M" + num(x) + " " +
           num(f.y(p.moment - p.moment_error)) + "V" + num(f.y(p.moment + p.moment_error)) +
           "\" stroke=\"" + colour + "\" stroke-width=\"1\"/>";
    if (remanence)
      out += "<rect x=\"" + num(x - kMarkerRadius) + "\" y=\"" + num(y - kMarkerRadius) +
             "\" width=\"" + num(2 * kMarkerRadius) + "\" height=\"" + num(2 * kMarkerRadius) +
             "\" fill=\"" + colour + "\"/>\n";
    else
      out += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(kMarkerRadius) +
             "\" fill=\"" + colour + "\"/>\n";
  }
}

// One legend for the whole figure, in a band above the panels: no curve lies beneath it.
std::string legend(std::size_t panels) {
  const struct {
    SeriesStyle style;
    const char* label;
  } entries[] = {{SeriesStyle::hysteresis, "hysteresis (HIS)"},
                 {SeriesStyle::mirror, "mirror: Segments 4 and 5"},
                 {SeriesStyle::remanence, "remanence (REM)"}};
  // Counting at least one column keeps the spacing below positive even for a grid without columns.
  const double width = std::max(1, panel_grid(panels).columns) * kPanelWidth;
  std::string out;
  double x = kLeft;
  for (const auto& entry : entries) {
    const char* colour =
        entry.style == SeriesStyle::remanence ? kRemanenceColour : kHysteresisColour;
    out += "<path d=\"M" + num(x) + " " + num(kLegendHeight / 2.0) + "h24\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\"" + dash_of(entry.style) + "/><text x=\"" + num(x + 30) +
           "\" y=\"" + num(kLegendHeight / 2.0 + 4) + "\">" + entry.label + "</text>\n";
    // One column gives (520 - 80) / 3, about 147 per entry, so three fit; two columns would give
    // 320, which is capped at 220.
    x += std::min(220.0, (width - kLeft) / 3);
  }
  return out;
}
}  // namespace

std::string svg_plot_start(std::size_t panels) {
  const PanelGrid grid = panel_grid(panels);
  // The viewBox repeats this size, so one user unit is one pixel. Two columns by two rows make
  // 1040 by 824.
  const int width = grid.columns * kPanelWidth, height = kLegendHeight + grid.rows * kPanelHeight;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
         "fill=\"white\"/>\n" +
         legend(panels);
}

std::string svg_plot_panel(const SampleReport& sample, std::size_t index, std::size_t panels,
                           const ReportUnits& units, const PlotRanges& ranges) {
  const std::optional<SamplePlot> plot = sample_plot(sample, units, ranges);
  if (!plot) return {};
  const PanelGrid grid = panel_grid(panels);
  // Panels fill a row from left to right before the next. In two columns, index 3 goes to column
  // 1, row 1, and its plot area starts at x = 600, y = 464.
  const int column = static_cast<int>(index) % grid.columns;
  const int row = static_cast<int>(index) / grid.columns;
  const Frame frame{static_cast<double>(column * kPanelWidth + kLeft),
                    static_cast<double>(kLegendHeight + row * kPanelHeight + kTop),
                    static_cast<double>(kPanelWidth - kLeft - kRight),
                    static_cast<double>(kPanelHeight - kTop - kBottom),
                    plot->field,
                    plot->moment};
  std::string out = "<g>\n<text x=\"" + num(frame.x0 + frame.width / 2) + "\" y=\"" +
                    num(frame.y0 - 14) + "\" text-anchor=\"middle\" font-size=\"14\">" +
                    escaped(plot_title(sample)) + "</text>\n";
  axes(out, frame, units);
  // Points beyond a range given on the command line are cut at the plot's frame.
  const std::string clip = "plot" + std::to_string(index);
  // Ids are shared by the whole SVG document, so the panel's index keeps each clip path distinct.
  // The axes stay outside the clipped group because their labels lie beyond the frame.
  out += "<clipPath id=\"" + clip + "\"><rect x=\"" + num(frame.x0) + "\" y=\"" + num(frame.y0) +
         "\" width=\"" + num(frame.width) + "\" height=\"" + num(frame.height) +
         "\"/></clipPath>\n<g clip-path=\"url(#" + clip + ")\">\n";
  for (const PlotSeries& s : plot->series) series(out, frame, s);
  return out + "</g>\n</g>\n";
}

std::string svg_plot_end() {
  return "</svg>\n";
}

std::string svg_plot(const std::vector<SampleReport>& samples, const ReportUnits& units,
                     const PlotRanges& ranges) {
  // Counted beforehand because the image size stands at the start of the text.
  std::size_t panels = 0;
  for (const SampleReport& sample : samples) panels += sample.split != SplitMethod::none;
  std::string out = svg_plot_start(panels);
  std::size_t index = 0;
  for (const SampleReport& sample : samples) {
    const std::string panel = svg_plot_panel(sample, index, panels, units, ranges);
    // Only a drawn panel takes a place, so records that are not split leave no gap in the grid.
    if (!panel.empty()) ++index;
    out += panel;
  }
  return out + svg_plot_end();
}
