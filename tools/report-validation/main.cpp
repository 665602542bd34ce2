// report-validation: runs the Release `vsm` headless over benches of every sample character,
// 20 seeds each, reports every Sample with vsm-report's figures, and prints the truth table:
// each figure's truth, the mean reported value and error, the share of seeds within 2
// reported errors of the truth, and the reported error over the figure's scatter.
//   report-validation PATH/TO/vsm [--seeds N] [--keep]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_truth.h"
#include "instrument/sim/bench_config.h"
#include "validation_benches.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/figure_text.h"
#include "vsm-report/high_field.h"
#include "vsm-report/loop_figures.h"
#include "vsm_runs.h"

namespace fs = std::filesystem;

namespace {
constexpr int kParallel = 8;
constexpr double kCoverageErrors = 2;
// The simulator's Preisach grid: 48 interaction cells over 8 standard deviations.
constexpr double kGridCellsPerSpread = 8.0 / 48;

// One session's reported figures beside the truth for the field that session reached, so the truth
// can differ between seeds of one sample.
struct Seed {
  LoopFigures figures;
  LoopTruth truth;
};

// A table line as a pair of getters, so print_row treats the figures alike. An empty truth means
// there is none for that seed.
struct Row {
  const char* figure;
  std::function<const Figure&(const LoopFigures&)> reported;
  std::function<std::optional<double>(const LoopTruth&)> truth;
  // Without a truth the figure is right to be left out (a loop's figures of a sample with
  // no loop); otherwise there is nothing to compare it with.
  bool left_out_without_truth = false;
};

// An empty list gives 0 instead of a division by zero; print_row checks for emptiness before it
// shows a mean.
double mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The sample standard deviation, dividing by n - 1: the values 1, 2, 3 give sqrt(2 / 2) = 1. Fewer
// than two values give 0, which print_row turns into a dash for the ratio.
double spread(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  const double m = mean(v);
  double sum = 0;
  for (const double x : v) sum += (x - m) * (x - m);
  return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

// Integer division rounds down: 2 of 3 gives 66 %.
std::string percent(int part, int whole) {
  return whole == 0 ? "-" : std::to_string(part * 100 / whole) + " %";
}

// Reduces one sample's seeds to one line. values and errors hold only the seeds that reported the
// figure, truths only those that have a truth, so the means may rest on different seeds.
void print_row(const std::string& sample, const Row& row, const std::vector<Seed>& seeds) {
  std::vector<double> values, errors, truths;
  int covered = 0, with_truth = 0, absent = 0;
  for (const Seed& s : seeds) {
    const Figure& f = row.reported(s.figures);
    const std::optional<double> t = row.truth(s.truth);
    if (t) {
      ++with_truth;
      truths.push_back(*t);
    }
    // The truth is counted before this exit, so a figure left out although it has a truth lowers
    // the coverage: 18 covered and 2 absent of 20 give 90 %.
    if (!f.has_value()) {
      ++absent;
      continue;
    }
    values.push_back(*f.value);
    errors.push_back(f.error);
    // The seed's own error sets the width: 10.3 with error 0.2 covers a truth of 10, since 0.3 is
    // within 0.4.
    if (t && std::fabs(*f.value - *t) <= kCoverageErrors * f.error) ++covered;
  }
  const int n = static_cast<int>(seeds.size());
  std::string truth_text = truths.empty() ? "none" : plain_number(mean(truths));
  std::string reported = "-", coverage, ratio = "-";
  if (!values.empty()) {
    Figure shown{mean(values), mean(errors), {}, {}};
    reported = figure_text(shown);
    const double scatter = spread(values);
    // Near 1 the reported errors match the real scatter between seeds; below 1 they are too small.
    // A single value, or identical ones, has no scatter to divide by.
    ratio = scatter > 0 ? plain_number(mean(errors) / scatter) : "-";
  }
  // A figure the bench does not have is covered by being left out.
  if (with_truth > 0)
    coverage = percent(covered, n);
  else
    coverage = row.left_out_without_truth ? percent(absent, n) + " left out" : "no truth";
  std::printf("%-8s %-8s %-14s %-30s %-16s %s\n", sample.c_str(), row.figure, truth_text.c_str(),
              reported.c_str(), coverage.c_str(), ratio.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: report-validation PATH/TO/vsm [--seeds N] [--keep]\n");
    return 2;
  }
  // An absolute path stays valid whatever directory a session runs in.
  const std::string vsm = fs::absolute(argv[1]).string();
  int seeds = 20;
  bool keep = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seeds" && i + 1 < argc)
      seeds = std::stoi(argv[++i]);
    else if (arg == "--keep")
      keep = true;
  }
  // mkdtemp replaces the X characters in place, so the string must be writable, and root is taken
  // from it only after the call.
  std::string pattern = (fs::temp_directory_path() / "report-validation-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const BenchConfig bench = parse_bench_text(validation_bench_text(), "validation bench");
  const std::vector<VsmRun> runs = run_sessions(vsm, root, validation_cases(), seeds, kParallel);

  // The getters of reported figures spell out their reference return type: a plain lambda would
  // return a copy, and the reference kept by std::function would dangle.
  const std::vector<Row> rows = {
      {"M(Hmax)", [](const LoopFigures& f) -> const Figure& { return f.moment_at_max; },
       [](const LoopTruth& t) -> std::optional<double> { return t.moment_at_max; }},
      {"Ms", [](const LoopFigures& f) -> const Figure& { return f.saturation_moment; },
       [](const LoopTruth& t) -> std::optional<double> {
         // A loop still open in the top part of the field range has no truth here. If that holds
         // for all the seeds, the row says "no truth" instead of a coverage.
         if (!t.saturated) return std::nullopt;
         return t.saturation;
       }},
      {"chi", [](const LoopFigures& f) -> const Figure& { return f.susceptibility; },
       [](const LoopTruth& t) -> std::optional<double> {
         if (!t.saturated) return std::nullopt;
         return t.susceptibility;
       }},
      {"Mr", [](const LoopFigures& f) -> const Figure& { return f.remanence; },
       [](const LoopTruth& t) { return t.remanence; }, true},
      {"Hc", [](const LoopFigures& f) -> const Figure& { return f.coercive_field; },
       [](const LoopTruth& t) { return t.coercive_field; }, true},
      {"Hcr", [](const LoopFigures& f) -> const Figure& { return f.remanent_coercivity; },
       [](const LoopTruth& t) { return t.remanent_coercivity; }, true},
      {"Ms/g", [](const LoopFigures& f) -> const Figure& { return f.saturation_per_mass; },
       [](const LoopTruth& t) -> std::optional<double> {
         // For a sample that is no ferromagnet saturated stays true but saturation_per_mass is
         // never set, so there is no truth, whereas the Ms row has a truth of 0.
         if (!t.saturated) return std::nullopt;
         return t.saturation_per_mass;
       }},
      {"chi/g", [](const LoopFigures& f) -> const Figure& { return f.susceptibility_per_mass; },
       [](const LoopTruth& t) { return t.susceptibility_per_mass; }},
  };

  std::printf("%-8s %-8s %-14s %-30s %-16s %s\n", "sample", "figure", "truth",
              "reported (mean ± mean error)", "within 2 errors", "error/scatter");
  int journals = 0, records = 0;
  for (const ValidationCase& c : validation_cases()) {
    std::vector<Seed> measured;
    int flagged = 0;
    for (const VsmRun& run : runs) {
      if (run.sample.name != c.name) continue;
      std::vector<ReportIssue> issues;
      // A list has one more entry than it has commas: "0,200,500" has two commas and three steps.
      const int steps = 1 + static_cast<int>(std::count(c.steps.begin(), c.steps.end(), ','));
      std::vector<SampleReport> found =
          read_collection((run.folder / "V.VSM").string(), steps, issues);
      // The front() below needs a point in segment 2. A session without exactly one usable sample
      // goes to stderr and stays out of measured, so the percentages count only the sessions that
      // were read.
      if (found.size() != 1 || found[0].hysteresis.segment[2].empty()) {
        std::fprintf(stderr, "%s seed %d: no record stored (%s)\n", c.name.c_str(), run.seed,
                     run.folder.c_str());
        continue;
      }
      ++records;
      journals += found[0].from_journal;
      // The truth is computed for the field the record starts this segment at, not for the one the
      // case asked for.
      const double max_field = found[0].hysteresis.segment[2].front().field;
      std::vector<BranchPoint> descending;
      // Segments 2 and 3 are joined in this order into one branch, from which top_part_from finds
      // where the saturation test begins.
      for (const int s : {2, 3})
        for (const CurvePoint& p : found[0].hysteresis.segment[s])
          descending.push_back({p.field, p.moment, p.field_sigma, p.moment_sigma, p.line});
      // The per-gram truths divide by the mass typed in the case, not by the sample's mass in the
      // bench.
      Seed seed{loop_figures(found[0]),
                loop_truth(bench.samples.at(c.name), max_field,
                           top_part_from(descending, max_field), std::stod(c.mass_g))};
      flagged += !seed.figures.saturation_moment.flag.empty();
      measured.push_back(std::move(seed));
    }
    for (const Row& row : rows) print_row(c.name, row, measured);
    const SampleParameters& parameters = bench.samples.at(c.name);
    // Only a ferromagnet is modelled with hysterons, so only it has a grid step to print: an
    // interaction spread of 6 mT gives 6 * 8 / 48 = 1 mT.
    if (parameters.kind == SampleParameters::Kind::ferromagnet)
      std::printf(
          "%-8s %-8s %-14s %s\n", c.name.c_str(), "grid",
          (plain_number(parameters.interaction_spread_mt * kGridCellsPerSpread) + " mT").c_str(),
          "the simulated hysterons' field step: Mr, Hc, Hcr are true to about half of it");
    // The first seed read speaks for the sample; with none read, this says saturated and the
    // percentage is a dash.
    const bool saturated = measured.empty() || measured.front().truth.saturated;
    std::printf("%-8s %-8s %-14s %-30s %s\n", c.name.c_str(), "flag",
                saturated ? "saturated" : "not saturated", "\"not saturated\" said",
                percent(flagged, static_cast<int>(measured.size())).c_str());
  }
  std::printf("\n%d records, %d read with their journal; %d seeds each\n", records, journals,
              seeds);
  // The tables read V.VSM from the session folders, so these can go only now.
  if (!keep)
    fs::remove_all(root);
  else
    std::printf("sessions kept in %s\n", root.c_str());
  return 0;
}
