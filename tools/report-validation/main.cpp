// report-validation: runs the Release `vsm` headless over benches of every sample character,
// 20 seeds each, reports every Sample with vsm-report's figures, from its Collection file
// with its journal and again from the file alone, and prints the truth tables: each
// figure's truth, the mean reported value and error, the share of seeds within 2 reported
// errors of the truth, and the reported error over the figure's scatter between seeds and over
// its rms deviation from the truth.
//   report-validation [--seeds N] [--jobs N] [--keep] PATH/TO/vsm
#include <getopt.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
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
constexpr double kCoverageErrors = 2;

struct Seed {
  LoopFigures figures;
  LoopTruth truth;
};

// One line of the truth tables. The two accessors let print_row treat every figure alike; kinds is
// searched for the case's letter, so "AH" drops the row for a remanence-only case.
struct Row {
  const char* figure;
  const char* kinds;  // the cycles that measure it
  std::function<const Figure&(const LoopFigures&)> reported;
  std::function<std::optional<double>(const LoopTruth&)> truth;
  // Without a truth the figure is right to be left out (a loop's figures of a sample with
  // no loop); otherwise there is nothing to compare it with.
  bool left_out_without_truth = false;
};

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The sample standard deviation, over n - 1. Fewer than two values give 0, which print_row shows
// as "-".
double spread(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  const double m = mean(v);
  double sum = 0;
  for (const double x : v) sum += (x - m) * (x - m);
  return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

// Rounds down: 2 of 3 gives "66 %".
std::string percent(int part, int whole) {
  return whole == 0 ? "-" : std::to_string(part * 100 / whole) + " %";
}

// Folds the seeds of one case into one row. Coverage is taken over all the seeds, so a figure left
// out although it has a truth counts against it: of 20 seeds, 18 reported and 17 within the limit
// give 85 %, not 94 %.
void print_row(const std::string& sample, const Row& row, const std::vector<Seed>& seeds) {
  std::vector<double> values, errors, truths;
  double squared_deviation = 0;
  int covered = 0, with_truth = 0, absent = 0, compared = 0;
  for (const Seed& s : seeds) {
    const Figure& f = row.reported(s.figures);
    const std::optional<double> t = row.truth(s.truth);
    if (t) {
      ++with_truth;
      truths.push_back(*t);
    }
    if (!f.has_value()) {
      ++absent;
      continue;
    }
    values.push_back(*f.value);
    errors.push_back(f.error);
    // A value without a truth still enters the mean and the scatter, but not the coverage or the
    // deviation.
    if (!t) continue;
    ++compared;
    squared_deviation += (*f.value - *t) * (*f.value - *t);
    if (std::fabs(*f.value - *t) <= kCoverageErrors * f.error) ++covered;
  }
  const int n = static_cast<int>(seeds.size());
  std::string truth_text = truths.empty() ? "none" : plain_number(mean(truths));
  std::string reported = "-", coverage, ratio = "-", deviation_ratio = "-";
  if (!values.empty()) {
    Figure shown{mean(values), mean(errors), {}, {}};
    reported = figure_text(shown);
    const double scatter = spread(values);
    // Near 1 the reported errors match the real scatter; below 1 they are too small. An offset
    // common to all seeds leaves this ratio alone but lowers the one over the rms deviation.
    ratio = scatter > 0 ? plain_number(mean(errors) / scatter) : "-";
    if (squared_deviation > 0)
      deviation_ratio = plain_number(mean(errors) / std::sqrt(squared_deviation / compared));
  }
  // A figure the bench does not have is covered by being left out.
  if (with_truth > 0)
    coverage = percent(covered, n);
  else
    coverage = row.left_out_without_truth ? percent(absent, n) + " left out" : "no truth";
  std::printf("%-8s %-8s %-14s %-30s %-16s %-14s %s\n", sample.c_str(), row.figure,
              truth_text.c_str(), reported.c_str(), coverage.c_str(), ratio.c_str(),
              deviation_ratio.c_str());
}

constexpr const char* kUsage =
    "usage: report-validation [--seeds N] [--jobs N] [--keep] PATH/TO/vsm\n"
    "  runs vsm headless over the validation benches, N seeds each (20), N sessions at a\n"
    "  time (one per processor), and prints each figure against the bench's truth, read\n"
    "  with the journals and from the Collection files alone\n"
    "  --keep       keep the sessions' folders\n"
    "  -h, --help   this text\n";

// The processors this process may run on, which can be fewer than the machine has. At least 1:
// sysconf answers -1 on failure, and run_sessions with a limit of 0 would wait for a child before
// it had started one.
int processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// A whole number from 1 to 10000, or none.
std::optional<int> count_of(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // strtol reports overflow through errno and stops at the first character it cannot use, so "20x"
  // leaves end at the x and is refused.
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 10000) return std::nullopt;
  return static_cast<int>(value);
}

struct Options {
  std::string vsm;
  int seeds = 20;
  int jobs = processors();
  bool keep = false;
};

// The options, or the exit status to end with (0 after --help).
std::variant<Options, int> parse_options(int argc, char** argv) {
  static const option kLong[] = {{"seeds", required_argument, nullptr, 's'},
                                 {"jobs", required_argument, nullptr, 'j'},
                                 {"keep", no_argument, nullptr, 'k'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  Options options;
  // Silences getopt's own messages. The leading ':' in the option string makes a missing value
  // come back as ':' and not '?', so the two mistakes get different texts.
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":hj:", kLong, nullptr)) != -1;) {
    switch (c) {
      case 's':
      case 'j': {
        const auto n = count_of(optarg);
        if (!n) {
          std::fprintf(stderr, "report-validation: --%s takes a whole number from 1 to 10000\n",
                       c == 's' ? "seeds" : "jobs");
          return 2;
        }
        (c == 's' ? options.seeds : options.jobs) = *n;
        break;
      }
      case 'k':
        options.keep = true;
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        return 0;
      case ':':
        std::fprintf(stderr, "report-validation: %s needs a value\n", argv[optind - 1]);
        return 2;
      default:
        std::fprintf(stderr, "report-validation: unknown option '%s'\n%s", argv[optind - 1],
                     kUsage);
        return 2;
    }
  }
  if (optind + 1 != argc) {
    std::fprintf(stderr, "report-validation: %s\n%s",
                 optind == argc ? "the vsm program to run is missing" : "one vsm program only",
                 kUsage);
    return 2;
  }
  // Each session changes into its own folder before it executes the program, where a relative path
  // would no longer lead to it.
  options.vsm = fs::absolute(argv[optind]).string();
  struct stat info {};
  // A directory can pass the X_OK test too, hence the check for a regular file.
  if (stat(options.vsm.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      access(options.vsm.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "report-validation: %s: not a program that can be run\n",
                 options.vsm.c_str());
    return 2;
  }
  return options;
}

// The largest field a record reached: Segment 2's first hysteresis point, or for a
// remanence-only record the last step of its StepSequence.
double max_field_of(const SampleReport& r, const ValidationCase& c) {
  if (!r.hysteresis.segment[2].empty()) return r.hysteresis.segment[2].front().field;
  // "...,800,1000" gives 1000. Without a comma rfind returns npos, npos + 1 wraps to 0 and the
  // whole text is read.
  return std::stod(c.steps.substr(c.steps.rfind(',') + 1));
}
}  // namespace

// Runs the sessions once, then prints both tables from the same folders. Each usable record
// becomes a Seed, whose truth is worked out for the Hmax that record reached, and each Row that
// fits the case's kind folds those seeds into one line.
int main(int argc, char** argv) {
  const auto parsed = parse_options(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);
  // mkdtemp replaces the XXXXXX in place, so root is taken from pattern only after the call.
  std::string pattern = (fs::temp_directory_path() / "report-validation-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  // The text without any case's own sections: the samples are the same in every bench file, and
  // loop_truth depends on neither noise nor arm lag.
  const BenchConfig bench = parse_bench_text(validation_bench_text(), "validation bench");
  const std::vector<VsmRun> runs =
      run_sessions(options.vsm, root, validation_cases(), options.seeds, options.jobs);

  // Printed in this order. A sample that is not a ferromagnet has a true Ms of 0, so a reported Ms
  // is compared with 0, while its Mr, Hc and Hcr have no truth and are right to be left out.
  const std::vector<Row> rows = {
      {"M(Hmax)", "AH", [](const LoopFigures& f) -> const Figure& { return f.moment_at_max; },
       [](const LoopTruth& t) -> std::optional<double> { return t.moment_at_max; }},
      {"Ms", "AH", [](const LoopFigures& f) -> const Figure& { return f.saturation_moment; },
       [](const LoopTruth& t) -> std::optional<double> {
         // A loop still open in the top part of the field range has no truth for its high-field
         // figures, so leaving them out is what counts as right. The rows for chi, Ms/g and chi/g
         // keep the same rule.
         if (!t.saturated) return std::nullopt;
         return t.saturation;
       },
       true},
      {"chi", "AH", [](const LoopFigures& f) -> const Figure& { return f.susceptibility; },
       [](const LoopTruth& t) -> std::optional<double> {
         if (!t.saturated) return std::nullopt;
         return t.susceptibility;
       },
       true},
      {"Mr", "AHR", [](const LoopFigures& f) -> const Figure& { return f.remanence; },
       [](const LoopTruth& t) { return t.remanence; }, true},
      {"Hc", "AH", [](const LoopFigures& f) -> const Figure& { return f.coercive_field; },
       [](const LoopTruth& t) { return t.coercive_field; }, true},
      {"Hcr", "AR", [](const LoopFigures& f) -> const Figure& { return f.remanent_coercivity; },
       [](const LoopTruth& t) { return t.remanent_coercivity; }, true},
      {"Ms/g", "AH", [](const LoopFigures& f) -> const Figure& { return f.saturation_per_mass; },
       [](const LoopTruth& t) -> std::optional<double> {
         if (!t.saturated) return std::nullopt;
         return t.saturation_per_mass;
       },
       true},
      {"chi/g", "AH",
       [](const LoopFigures& f) -> const Figure& { return f.susceptibility_per_mass; },
       [](const LoopTruth& t) -> std::optional<double> {
         if (!t.saturated) return std::nullopt;
         return t.susceptibility_per_mass;
       },
       true},
  };

  for (const JournalUse use : {JournalUse::read, JournalUse::ignore}) {
    std::printf("%s\n", use == JournalUse::read ? "With the journals:"
                                                : "\nFrom the Collection files alone:");
    std::printf("%-8s %-8s %-14s %-30s %-16s %-14s %s\n", "sample", "figure", "truth",
                "reported (mean ± mean error)", "within 2 errors", "error/scatter",
                "error/rms deviation");
    int journals = 0, records = 0;
    for (const ValidationCase& c : validation_cases()) {
      std::vector<Seed> measured;
      int flagged = 0;
      for (const VsmRun& run : runs) {
        // Matched by the case's name and not by the bench's sample, which several cases share:
        // NOISY, PHASE, KIND-R and KIND-H all measure MEDIUM.
        if (run.sample.name != c.name) continue;
        std::vector<ReportIssue> issues;
        // One more than the commas: the 17 commas of the demo's StepSequence make 18 steps.
        const int steps = 1 + static_cast<int>(std::count(c.steps.begin(), c.steps.end(), ','));
        std::vector<SampleReport> found;
        for_each_record((run.folder / "V.VSM").string(), steps, issues,
                        [&](SampleReport&& r) { found.push_back(std::move(r)); }, use);
        // A session measures one Sample, so any other number of records is a failed run. A seed
        // dropped here is missing from measured, and the percentages are then taken over fewer
        // seeds.
        if (found.size() != 1 || found[0].split == SplitMethod::none ||
            (found[0].hysteresis.empty() && found[0].remanence.empty())) {
          // Said in the first pass only, so that a failed session is not named twice.
          if (use == JournalUse::read)
            std::fprintf(stderr, "%s seed %d: no record stored (%s)\n", c.name.c_str(), run.seed,
                         run.folder.c_str());
          continue;
        }
        ++records;
        journals += found[0].from_journal;
        const double max_field = max_field_of(found[0], c);
        std::vector<BranchPoint> descending;
        // Segment 2 starts at the largest field; Segment 3 must follow it to continue the
        // descending branch.
        for (const int s : {2, 3})
          for (const CurvePoint& p : found[0].hysteresis.segment[s])
            descending.push_back({p.field, p.moment, p.field_sigma, p.moment_sigma, p.line});
        // Without hysteresis points there is no branch to examine, and 0.7 of the largest field is
        // taken, 700 mT of 1000. It bears only on truth.saturated, which no row of kind R uses.
        const double top_from =
            descending.empty() ? 0.7 * max_field : top_part_from(descending, max_field);
        Seed seed{loop_figures(found[0]), loop_truth(bench.samples.at(c.bench_sample()), max_field,
                                                     top_from, std::stod(c.mass_g))};
        flagged += seed.figures.moment_at_max.flag.find("not saturated") != std::string::npos;
        measured.push_back(std::move(seed));
      }
      for (const Row& row : rows)
        if (std::string(row.kinds).find(c.kind) != std::string::npos)
          print_row(c.name, row, measured);
      // The flag is read from M(Hmax), which has no row for a remanence-only cycle.
      if (c.kind == 'R') continue;
      // The first seed stands for all. The share printed beside it should be 0 % for a saturated
      // sample and 100 % for one that is not.
      const bool saturated = measured.empty() || measured.front().truth.saturated;
      std::printf("%-8s %-8s %-14s %-30s %s\n", c.name.c_str(), "flag",
                  saturated ? "saturated" : "not saturated", "\"not saturated\" said",
                  percent(flagged, static_cast<int>(measured.size())).c_str());
    }
    std::printf("\n%d records, %d read with their journal; %d seeds each\n", records, journals,
                options.seeds);
  }
  if (!options.keep)
    fs::remove_all(root);
  else
    std::printf("sessions kept in %s\n", root.c_str());
  return 0;
}
