// vsm-report's reading of a Collection file with its journal from any bytes: the first
// byte chooses the StepSequence length (0 to 20, or unknown), the bytes up to the first NUL
// are the Collection file, the rest its journal. Reading ends normally whatever the
// journal holds; every issue names a line; what a record takes from the journal is finite,
// its errors not negative; the figures are finite or absent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_context.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/report_table.h"

namespace {
constexpr int kStepChoices = 22;  // 0..20, and 21 for "not known"

void check_figure(const Figure& figure) {
  if (!figure.has_value()) return;
  fuzz::check(std::isfinite(*figure.value), "finite figure");
  fuzz::check(std::isfinite(figure.error) && figure.error >= 0, "finite error, not negative");
}

void check_from_journal(const std::vector<CurvePoint>& points) {
  for (const CurvePoint& p : points) {
    fuzz::check(std::isfinite(p.field) && std::isfinite(p.moment), "finite journal values");
    fuzz::check(p.moment_sigma >= 0 && p.field_sigma >= 0, "errors not negative");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int choice = data[0] % kStepChoices;
  const std::optional<int> steps = choice <= 20 ? std::optional<int>(choice) : std::nullopt;
  const std::string_view rest = fuzz::as_text(data + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string collection(rest.substr(0, nul));
  const std::string journal(nul == std::string_view::npos ? std::string_view{}
                                                          : rest.substr(nul + 1));
  std::vector<ReportIssue> issues;
  const std::vector<SampleReport> records =
      read_collection_text(collection, "FUZZ.VSM", steps, issues, journal);

  for (const ReportIssue& issue : issues) fuzz::check(issue.line >= 1, "an issue names a line");
  for (const SampleReport& r : records) {
    if (r.from_journal) {
      fuzz::check(std::isfinite(r.mass), "a finite mass");
      check_from_journal(r.hysteresis_points);
      check_from_journal(r.remanence_points);
      if (r.moment_scale_relative_error)
        fuzz::check(*r.moment_scale_relative_error >= 0, "a scale error not negative");
    }
    const LoopFigures f = loop_figures(r);
    for (const Figure* figure :
         {&f.moment_at_max, &f.saturation_moment, &f.susceptibility, &f.remanence,
          &f.coercive_field, &f.squareness, &f.remanent_coercivity, &f.moment_at_max_per_mass,
          &f.saturation_per_mass, &f.remanence_per_mass, &f.susceptibility_per_mass})
      check_figure(*figure);
  }
  fuzz::check(!report_table(records).empty(), "a table");
  return 0;
}
