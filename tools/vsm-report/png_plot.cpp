#include "vsm-report/png_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/font.h"
#include "display/screen.h"
#include "vsm-report/figure_text.h"
#include "vsm-report/plot_layout.h"

namespace {
constexpr int kCell = Font::kGlyphWidth;       // pixels per text column
constexpr int kRow = Font::kGlyphHeight;       // pixels per text row
constexpr int kHeaderRows = 2;                 // the heading and the legend
constexpr int kTitleRows = 1, kLabelRows = 1;  // per panel: title above, field labels below
constexpr int kLabelColumns = 8;               // per panel: the moment labels on the left, at least
constexpr int kMostLabelColumns = 12;          // and at most
constexpr int kTickLength = 2;                 // in marker sizes
// Ticks asked of an axis at least: enough for a round value on either side of 0, their
// labels thinned out where they would touch.
constexpr int kLeastTicks = 5;
constexpr std::size_t kMostFieldLabel = 6;  // characters
// The smallest panel whose ticks and curves can still be read: its title, four rows of
// plot and its field labels; the moment labels and twelve columns of plot.
constexpr int kMinPanelRows = kTitleRows + 4 + kLabelRows;
constexpr int kMinPanelColumns = kLabelColumns + 12;
constexpr int kMarker = 2;  // pixels from a marker's centre to its edge
constexpr std::uint8_t kYellow = 14, kLightCyan = 11;

std::uint8_t colour_of(SeriesStyle style) {
  switch (style) {
    case SeriesStyle::hysteresis:
      return kYellow;
    case SeriesStyle::mirror:
      return Screen::kDarkGrey;
    case SeriesStyle::remanence:
      break;
  }
  return kLightCyan;
}

// A text at a row and column from 1, cut at the panel's width.
void write_at(Screen& screen, int row, int column, const std::string& cp437, int width) {
  // A start outside the screen is dropped whole, while a text that begins on it is cut at the
  // smaller of the width and the columns left, so it cannot run past the right edge.
  if (row < 1 || row > Screen::kRows || column < 1 || column > Screen::kColumns || width <= 0)
    return;
  screen.locate(row, column);
  screen.print(
      cp437.substr(0, static_cast<std::size_t>(std::min(width, Screen::kColumns - column + 1))));
}

struct PanelCells {
  int row1, column1, rows, columns;  // text cells of the whole panel
};

// The labels of one axis: a round value each, a text no wider than `widest`.
Ticks labelled_ticks(AxisRange range, int target, std::size_t widest) {
  for (; target >= 1; --target) {
    Ticks ticks = axis_ticks(range, target);
    bool fit = true;
    for (const double v : ticks.values) fit &= fixed_number(v, ticks.decimals).size() <= widest;
    if (fit) return ticks;
  }
  return {};
}

void draw_panel(Screen& screen, const SamplePlot& plot, const PanelCells& cells) {
  const SampleReport& sample = *plot.sample;
  // The moment's labels take the columns left of the plot: as wide as the longest of them.
  const int plot_rows = cells.rows - kTitleRows - kLabelRows;
  const Ticks moment_ticks =
      labelled_ticks(plot.moment, std::max(kLeastTicks, plot_rows / 2), kMostLabelColumns - 1);
  std::size_t label_columns = kLabelColumns;
  for (const double m : moment_ticks.values)
    label_columns = std::max(label_columns, fixed_number(m, moment_ticks.decimals).size() + 1);
  const int labels = static_cast<int>(label_columns);
  write_at(screen, cells.row1, cells.column1 + labels,
           sample.name + "  " + point_number(sample.mass) + " g  " + iso_date(sample.date),
           cells.columns - labels);
  const int x1 = (cells.column1 - 1 + labels) * kCell;
  const int y1 = (cells.row1 - 1 + kTitleRows) * kRow + kRow / 2;
  const int x2 = (cells.column1 - 1 + cells.columns) * kCell - kCell;
  const int y2 = (cells.row1 - 1 + cells.rows - kLabelRows) * kRow - kRow / 2;
  if (x2 - x1 < 2 * kCell || y2 - y1 < kRow) return;
  const auto x_of = [&](double h) {
    return x1 + (h - plot.field.low) / (plot.field.high - plot.field.low) * (x2 - x1);
  };
  const auto y_of = [&](double m) {
    return y2 - (m - plot.moment.low) / (plot.moment.high - plot.moment.low) * (y2 - y1);
  };

  // The labels at their ticks, right-aligned against the frame on the left and centred
  // below it; a label that would touch the one before is left out.
  int last_row = 0;
  for (const double m : moment_ticks.values) {
    const int row = static_cast<int>(std::lround(y_of(m))) / kRow + 1;
    if (row == last_row) continue;
    const std::string label = fixed_number(m, moment_ticks.decimals);
    write_at(screen, row, cells.column1 + labels - 1 - static_cast<int>(label.size()), label,
             labels - 1);
    last_row = row;
  }
  const int plot_columns = (x2 - x1) / kCell;
  const int label_row = cells.row1 + cells.rows - 1;
  const Ticks field_ticks =
      labelled_ticks(plot.field, std::max(kLeastTicks, plot_columns / 7), kMostFieldLabel);
  int free_from = cells.column1;
  for (const double h : field_ticks.values) {
    const std::string label = fixed_number(h, field_ticks.decimals);
    const int width = static_cast<int>(label.size());
    const int column =
        static_cast<int>(std::lround(x_of(h))) / kCell + 1 - static_cast<int>(label.size()) / 2;
    if (column < free_from || column + width > cells.column1 + cells.columns) continue;
    write_at(screen, label_row, column, label, width);
    free_from = column + width + 1;
  }

  screen.set_viewport(x1, y1, x2, y2, Screen::kLightGrey);
  screen.set_window(plot.field.low, plot.moment.low, plot.field.high, plot.moment.high);
  screen.line(0, plot.moment.low, 0, plot.moment.high, Screen::kDarkGrey);
  screen.line(plot.field.low, 0, plot.field.high, 0, Screen::kDarkGrey);
  // Marker sizes and the ticks' length in the window's units.
  const double dx = kMarker * (plot.field.high - plot.field.low) / (x2 - x1);
  const double dy = kMarker * (plot.moment.high - plot.moment.low) / (y2 - y1);
  for (const double h : field_ticks.values)
    screen.line(h, plot.moment.low, h, plot.moment.low + kTickLength * dy, Screen::kLightGrey);
  for (const double m : moment_ticks.values)
    screen.line(plot.field.low, m, plot.field.low + kTickLength * dx, m, Screen::kLightGrey);
  for (const PlotSeries& series : plot.series) {
    const std::uint8_t colour = colour_of(series.style);
    for (std::size_t i = 1; i < series.points.size(); ++i) {
      const CurvePoint& a = series.points[i - 1];
      const CurvePoint& b = series.points[i];
      screen.line(a.field, a.moment, b.field, b.moment, colour);
    }
    if (series.style == SeriesStyle::mirror) continue;
    for (const CurvePoint& p : series.points) {
      const double h = p.field, m = p.moment;
      screen.line(h - p.field_spread, m, h + p.field_spread, m, colour);
      screen.line(h, m - p.moment_error, h, m + p.moment_error, colour);
      if (series.style == SeriesStyle::remanence) {
        screen.box(h - dx, m - dy, h + dx, m + dy, colour);
      } else {
        screen.line(h - dx, m - dy, h + dx, m + dy, colour);
        screen.line(h - dx, m + dy, h + dx, m - dy, colour);
      }
    }
  }
  screen.remove_window();
  screen.reset_viewport();
}

// The legend on row 2: a short line in each style before its name.
void draw_legend(Screen& screen) {
  const struct {
    SeriesStyle style;
    const char* label;
    int column;
  } entries[] = {{SeriesStyle::hysteresis, "hysteresis (HIS)", 5},
                 {SeriesStyle::mirror, "mirror: Segments 4, 5", 30},
                 {SeriesStyle::remanence, "remanence (REM)", 60}};
  for (const auto& entry : entries) {
    // The line is two cells long and ends one cell before the label: for column 5 it covers the
    // second and third cells, at half the height of row 2.
    const int x = (entry.column - 4) * kCell, y = kRow + kRow / 2;
    screen.line(x, y, x + 2 * kCell, y, colour_of(entry.style));
    write_at(screen, 2, entry.column, entry.label, Screen::kColumns);
  }
}
}  // namespace

void draw_png_heading(Screen& screen, const ReportUnits& units) {
  screen.enter_graphics_mode();
  // The string is broken after each \xf1 because the d that follows is a hex digit and would be
  // taken into the escape.
  write_at(screen, 1, 1,
           "vsm-report: " + moment_label_cp437(units) + " against " + field_label(units) +
               ", error bars \xf1"
               "dH, \xf1"
               "dM",
           Screen::kColumns);
  draw_legend(screen);
}

std::size_t png_panel_capacity() {
  std::size_t panels = 1;
  for (;; ++panels) {
    const PanelGrid grid = panel_grid(panels + 1);
    if ((Screen::kRows - kHeaderRows) / grid.rows < kMinPanelRows ||
        Screen::kColumns / grid.columns < kMinPanelColumns)
      return panels;
  }
}

void draw_png_panel(Screen& screen, const SampleReport& sample, std::size_t index,
                    std::size_t panels, const ReportUnits& units, const PlotRanges& ranges) {
  const std::optional<SamplePlot> plot = sample_plot(sample, units, ranges);
  if (!plot) return;
  const PanelGrid grid = panel_grid(panels);
  const int panel_rows = (Screen::kRows - kHeaderRows) / grid.rows;
  const int panel_columns = Screen::kColumns / grid.columns;
  const int column = static_cast<int>(index) % grid.columns;
  const int row = static_cast<int>(index) / grid.columns;
  draw_panel(
      screen, *plot,
      {kHeaderRows + 1 + row * panel_rows, 1 + column * panel_columns, panel_rows, panel_columns});
}

void draw_png_plot(Screen& screen, const std::vector<SampleReport>& samples) {
  draw_png_heading(screen);
  std::size_t panels = 0;
  // The grid depends on the total, so the split records are counted before the first is drawn. The
  // second loop must skip the same records, or the indexes would leave gaps or run past the grid.
  for (const SampleReport& sample : samples) panels += sample.split != SplitMethod::none;
  std::size_t index = 0;
  for (const SampleReport& sample : samples) {
    if (sample.split == SplitMethod::none) continue;
    draw_png_panel(screen, sample, index++, panels);
  }
}
