#include "vsm-report/report_run.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/printable_text.h"
#include "core/program_exit.h"
#include "core/program_version.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/png_writer.h"
#include "display/screen.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/settings_file.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/png_plot.h"
#include "vsm-report/report_output.h"
#include "vsm-report/report_table.h"
#include "vsm-report/svg_plot.h"

namespace {
// A message on stderr: what it quotes from the command line or a file is shown escaped.
void tell(std::FILE* err, const std::string& text) {
  const std::string shown = printable_lines(text);
  std::fwrite(shown.data(), 1, shown.size(), err);
}

// A path shorter than four characters is compared whole and cannot match. The option parser has
// let through only .svg, .png and "-", so whatever is not a PNG is drawn as SVG.
bool is_png(const std::string& path) {
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".png";
}

// N from the settings file; nullopt (with a message) when it cannot be read.
std::optional<int> steps_from_ini(const std::string& path, std::FILE* err) {
  try {
    ItemReader reader = ItemReader::open(path);
    RunState state;
    if (const std::optional<std::string> mistake = read_settings_values(state, reader)) {
      // The operator's words, as the program shows them; here no key is waited for.
      std::string words = *mistake;
      if (words.ends_with(" e <CR>.")) words.resize(words.size() - 8);
      tell(err, "vsm-report: " + path + ": " + words + "\n");
      return std::nullopt;
    }
    return static_cast<int>(state.step_count);
  } catch (const FileError& error) {
    tell(err, "vsm-report: " + path + ": " + error.message + "\n");
    return std::nullopt;
  }
}

// The plot's grid needs the number of its panels before the first is drawn: the split
// records, counted in a first reading that keeps nothing.
std::size_t split_records(const ReportOptions& options, std::optional<int> steps) {
  // Must come to the number of records that PlotWriter::add will draw, since the grid is laid out
  // from it. The issues of this reading are thrown away because the main reading finds and prints
  // them.
  std::size_t count = 0;
  std::vector<ReportIssue> ignored;
  for (const std::string& file : options.files)
    for_each_record(
        file, steps, ignored,
        [&](SampleReport&& sample) { count += sample.split != SplitMethod::none; },
        JournalUse::ignore);
  return count;
}

// The figure as it is drawn, a panel per split record: an SVG written as it goes, or a PNG
// drawn on one screen and written at the end.
class PlotWriter {
 public:
  // svg is the output of an SVG; none for the PNG at png_path. Throws FileError.
  PlotWriter(ReportOutput* svg, std::string png_path, std::size_t panels, const ReportUnits& units,
             const PlotRanges& ranges)
      : svg_(svg), png_path_(std::move(png_path)), panels_(panels), units_(units), ranges_(ranges) {
    if (svg_ != nullptr) {
      svg_->write(svg_plot_start(panels_));
      return;
    }
    screen_ = std::make_unique<Screen>(Font::builtin());
    draw_png_heading(*screen_, units_);
  }
  void add(const SampleReport& sample) {
    if (sample.split == SplitMethod::none) return;
    if (svg_ != nullptr)
      svg_->write(svg_plot_panel(sample, index_, panels_, units_, ranges_));
    else
      draw_png_panel(*screen_, sample, index_, panels_, units_, ranges_);
    ++index_;
  }
  // Throws FileError.
  void finish() {
    if (svg_ != nullptr)
      svg_->write(svg_plot_end());
    else
      write_png(*screen_, png_path_);
  }

 private:
  ReportOutput* svg_;
  std::string png_path_;
  std::size_t panels_, index_ = 0;
  ReportUnits units_;
  PlotRanges ranges_;
  std::unique_ptr<Screen> screen_;
};
}  // namespace

int run_report(const ReportOptions& options, std::FILE* out, std::FILE* err) {
  if (options.help || options.version) {
    ReportOutput text(kStandardOutput, out);
    text.write(options.help ? report_usage() : program_version_text("vsm-report") + "\n");
    if (text.finish()) return kReportCleanStatus;
    tell(err, "vsm-report: standard output: " + text.failure() + "\n");
    return kReportOutputStatus;
  }
  std::optional<int> steps = options.steps;
  if (!options.ini_path.empty()) {
    steps = steps_from_ini(options.ini_path, err);
    if (!steps) return kReportUsageStatus;
  }
  const ReportUnits& units = options.units;
  ReportOutput table(options.table_to_stdout() ? kStandardOutput : "", out);
  ReportOutput points(options.csv_path, out);
  ReportOutput summary(options.summary_csv_path, out);
  // An SVG is written as it goes; a PNG whole at the end, through its own file. Neither is
  // started when there is nothing to draw.
  const bool png = !options.plot_path.empty() && options.plot_path != kStandardOutput &&
                   is_png(options.plot_path);
  std::optional<ReportOutput> svg;
  std::optional<PlotWriter> plotter;
  std::string plot_failure;
  if (!options.plot_path.empty()) {
    const std::size_t panels = split_records(options, steps);
    if (panels == 0) {
      plot_failure = "no record could be split: nothing to plot";
    } else if (png && panels > png_panel_capacity()) {
      plot_failure = std::to_string(panels) + " records to plot, and a PNG holds at most " +
                     std::to_string(png_panel_capacity()) +
                     ": nothing drawn (plot them as SVG, or fewer files at a time)";
    } else {
      if (!png) svg.emplace(options.plot_path, out);
      try {
        plotter.emplace(svg ? &*svg : nullptr, png ? options.plot_path : "", panels, units,
                        options.plot_ranges);
      } catch (const FileError& error) {
        plot_failure = error.message;
      }
    }
  }
  points.write(points_csv_header(units));
  summary.write(summary_csv_header(units));

  std::vector<ReportIssue> issues;
  std::size_t issues_printed = 0;
  bool any_record = false;
  const auto print_issues = [&] {
    for (; issues_printed < issues.size(); ++issues_printed)
      tell(err, issue_text(issues[issues_printed]) + "\n");
  };
  for (const std::string& file : options.files) {
    for_each_record(file, steps, issues, [&](SampleReport&& sample) {
      print_issues();
      const LoopFigures figures = loop_figures(sample, units);
      table.write(std::string(any_record ? "\n" : "") + sample_table(sample, figures, units));
      points.write(points_csv_rows(sample, units));
      summary.write(summary_csv_row(sample, figures, units));
      if (plotter) plotter->add(sample);
      any_record = true;
    });
    print_issues();
  }
  if (!any_record) table.write("No Sample records.\n");
  int status = issues.empty() ? kReportCleanStatus : kReportInputStatus;

  if (plotter) {
    try {
      plotter->finish();
    } catch (const FileError& error) {
      plot_failure = error.message;
    }
  }
  for (ReportOutput* output : {&table, &points, &summary, svg ? &*svg : nullptr}) {
    if (output == nullptr || !output->wanted() || output->finish()) continue;
    const std::string name = output->path() == kStandardOutput ? "standard output" : output->path();
    tell(err, "vsm-report: " + name + ": " + output->failure() + "\n");
    status = kReportOutputStatus;
  }
  if (!plot_failure.empty()) {
    tell(err, "vsm-report: " + options.plot_path + ": " + plot_failure + "\n");
    status = kReportOutputStatus;
  }
  return status;
}
