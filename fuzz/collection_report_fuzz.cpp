// vsm-report's whole path from any bytes: the first byte chooses the StepSequence length
// (0 to 20, or unknown), the rest is the Collection file. Reading, splitting, the figures
// and every output end normally; every issue names a line; split Segments hold exactly the
// points read; a figure is finite or absent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/screen.h"
#include "fuzz_context.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/png_plot.h"
#include "vsm-report/report_table.h"
#include "vsm-report/svg_plot.h"

namespace {
constexpr int kStepChoices = 22;  // 0..20, and 21 for "not known"

// An absent value must come with a note and returns early, so the dereference below only runs on a
// value that is there.
void check_figure(const Figure& figure) {
  if (!figure.has_value()) {
    fuzz::check(!figure.note.empty(), "a missing figure says why");
    return;
  }
  fuzz::check(std::isfinite(*figure.value), "finite figure");
  fuzz::check(std::isfinite(figure.error) && figure.error >= 0, "finite error, not negative");
}

// Adds up the four Segments, so a point lost or doubled in splitting shows against the flat list;
// one put in the wrong Segment does not.
std::size_t points_in(const Curve& curve) {
  return curve.segment[0].size() + curve.segment[1].size() + curve.segment[2].size() +
         curve.segment[3].size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte, data[0] would read past the input and size - 1 would wrap to a huge
  // length.
  if (size == 0) return 0;
  // Byte 25 gives 25 % 22 = 3 steps; byte 43 gives 21, which becomes nullopt below.
  const int choice = data[0] % kStepChoices;
  const std::optional<int> steps = choice <= 20 ? std::optional<int>(choice) : std::nullopt;
  std::vector<ReportIssue> issues;
  const std::vector<SampleReport> records = read_collection_text(
      std::string(fuzz::as_text(data + 1, size - 1)), "FUZZ.VSM", steps, issues);

  for (const ReportIssue& issue : issues) fuzz::check(issue.line >= 1, "an issue names a line");
  for (const SampleReport& r : records) {
    // Equal first and last lines are allowed, for a record that fills one line.
    fuzz::check(r.first_line >= 1 && r.last_line >= r.first_line, "a record's lines in order");
    if (r.split == SplitMethod::none) {
      fuzz::check(r.remanence.empty() && r.hysteresis.empty(), "an unsplit record has no Segments");
    } else {
      fuzz::check(!r.damaged, "a damaged record is never split");
      fuzz::check(points_in(r.remanence) == r.remanence_points.size() &&
                      points_in(r.hysteresis) == r.hysteresis_points.size(),
                  "the Segments hold exactly the points read");
    }
    // Unsplit and damaged records get here too, so the figures must cope with empty Segments.
    const LoopFigures f = loop_figures(r);
    for (const Figure* figure :
         {&f.moment_at_max, &f.saturation_moment, &f.susceptibility, &f.remanence,
          &f.coercive_field, &f.squareness, &f.remanent_coercivity, &f.moment_at_max_per_mass,
          &f.saturation_per_mass, &f.remanence_per_mass, &f.susceptibility_per_mass})
      check_figure(*figure);
  }
  // These outputs must hold some text even when no record was read.
  fuzz::check(!report_table(records).empty(), "a table");
  fuzz::check(!points_csv(records).empty() && !summary_csv(records).empty(), "CSV files");
  fuzz::check(!svg_plot(records).empty(), "an SVG figure");
  // The font is built once per process, while the Screen is new for each input.
  static const Font font{};
  Screen screen(font);
  // Nothing drawn is compared; the call only has to end normally.
  draw_png_plot(screen, records);
  return 0;
}
