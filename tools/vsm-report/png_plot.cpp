/*
 * Draws the plots on a text-and-pixel screen, where a panel is a block of text cells and its frame
 * is placed in pixels inside that block. The heading has to come first, because it enters graphics
 * mode; each panel then finds its cell from its index and the total. Within a panel, titles and
 * labels are written by row and column, after which a viewport and window let the curves be drawn
 * in field and moment units. Both are removed again before the next panel.
 */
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
constexpr int kLabelColumns = 8;               // per panel: the moment labels on the left
constexpr int kMarker = 2;                     // pixels from a marker's centre to its edge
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

void draw_panel(Screen& screen, const SamplePlot& plot, const std::string& field_name,
                const PanelCells& cells) {
  const SampleReport& sample = *plot.sample;
  write_at(screen, cells.row1, cells.column1 + kLabelColumns,
           sample.name + "  " + point_number(sample.mass) + " g  " + sample.date,
           cells.columns - kLabelColumns);
  // Cells count from 1 and pixels from 0, hence the - 1. The half rows put the frame's top and
  // bottom edges in the middle of a text row, where the moment labels beside them are written.
  const int x1 = (cells.column1 - 1 + kLabelColumns) * kCell;
  const int y1 = (cells.row1 - 1 + kTitleRows) * kRow + kRow / 2;
  const int x2 = (cells.column1 - 1 + cells.columns) * kCell - kCell;
  const int y2 = (cells.row1 - 1 + cells.rows - kLabelRows) * kRow - kRow / 2;
  // A panel too small for a frame keeps just its title. This also keeps the divisors of the marker
  // sizes below above zero.
  if (x2 - x1 < 2 * kCell || y2 - y1 < kRow) return;

  // The range labels: moment at the top and bottom left, field at the left and right below.
  const int moment_decimals = axis_ticks(plot.moment, 4).decimals;
  const int field_decimals = axis_ticks(plot.field, 4).decimals;
  // Right-aligned against the frame, so they read as this panel's and not its neighbour's.
  for (const auto& [value, y] : {std::pair{plot.moment.high, y1}, {plot.moment.low, y2}}) {
    // At most 7 characters, ending one blank column before the frame: a label of 4 starts at
    // column1 + 3 and ends at column1 + 6, with the frame at column1 + 8.
    const std::string label = fixed_number(value, moment_decimals).substr(0, kLabelColumns - 1);
    write_at(screen, y / kRow + 1,
             cells.column1 + kLabelColumns - 1 - static_cast<int>(label.size()), label,
             kLabelColumns - 1);
  }
  const int label_row = cells.row1 + cells.rows - 1;
  write_at(screen, label_row, cells.column1 + kLabelColumns - 1,
           fixed_number(plot.field.low, field_decimals), cells.columns / 3);
  const std::string high = fixed_number(plot.field.high, field_decimals);
  // The label ends one column short of the panel's right edge, so it does not touch the next
  // panel's labels.
  write_at(screen, label_row, cells.column1 + cells.columns - 1 - static_cast<int>(high.size()),
           high, static_cast<int>(high.size()));
  write_at(screen, label_row, cells.column1 + cells.columns / 2, field_name,
           static_cast<int>(field_name.size()));

  screen.set_viewport(x1, y1, x2, y2, Screen::kLightGrey);
  // From here to remove_window, coordinates are field and moment values instead of pixels.
  screen.set_window(plot.field.low, plot.moment.low, plot.field.high, plot.moment.high);
  screen.line(0, plot.moment.low, 0, plot.moment.high, Screen::kDarkGrey);
  screen.line(plot.field.low, 0, plot.field.high, 0, Screen::kDarkGrey);
  // Marker sizes in the window's units.
  const double dx = kMarker * (plot.field.high - plot.field.low) / (x2 - x1);
  // Converting from pixels keeps markers the same size whatever the range: a span of 440 over 220
  // pixels makes 2 pixels 4 units.
  const double dy = kMarker * (plot.moment.high - plot.moment.low) / (y2 - y1);
  for (const PlotSeries& series : plot.series) {
    const std::uint8_t colour = colour_of(series.style);
    // Each point is joined to the one before it, so a series of one point has no line and shows by
    // its marker alone.
    for (std::size_t i = 1; i < series.points.size(); ++i) {
      const CurvePoint& a = series.points[i - 1];
      const CurvePoint& b = series.points[i];
      screen.line(a.field, a.moment, b.field, b.moment, colour);
    }
    // The mirrored points are negated copies, not measurements of their own, so they get neither
    // bars nor markers.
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

void draw_png_panel(Screen& screen, const SampleReport& sample, std::size_t index,
                    std::size_t panels, const ReportUnits& units) {
  const std::optional<SamplePlot> plot = sample_plot(sample, units);
  if (!plot) return;
  const PanelGrid grid = panel_grid(panels);
  // Whole cells only: rows or columns left over by the division stay empty at the bottom and
  // right.
  const int panel_rows = (Screen::kRows - kHeaderRows) / grid.rows;
  const int panel_columns = Screen::kColumns / grid.columns;
  // Panels fill the grid row by row. With 5 panels in 3 columns, index 4 lands in column 1 of row
  // 1, both counted from 0.
  const int column = static_cast<int>(index) % grid.columns;
  const int row = static_cast<int>(index) / grid.columns;
  draw_panel(
      screen, *plot, field_label(units),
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
