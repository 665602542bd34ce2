// vsm-report over a Collection file of 10 000 records, with its journal beside it and
// without: the table, both CSV files' rows and the SVG panel of every record, as the
// program makes them (the plot's first reading, which counts the panels, left out).
// Every tenth record is missing from the journal, as when a journal was started late.
// The files are written once per run into a temporary folder (about 1 GB of journal).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/run_state.h"
#include "cycle/collection_file.h"
#include "cycle/journal_lines.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/csv_export.h"
#include "vsm-report/loop_figures.h"
#include "vsm-report/report_table.h"
#include "vsm-report/report_units.h"
#include "vsm-report/svg_plot.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRecords = 10000;
constexpr int kSteps = 18;

// A demo-like Sample: 17 points in every Segment of both curves (one in the remanence's
// Segments 2 and 4), each measured once.
RunState sample(int number) {
  RunState s;
  s.step_count = kSteps;
  for (int k = 1; k <= kSteps; ++k) s.step_values[k] = 58.4f * static_cast<float>(k - 1);
  char name[16];
  std::snprintf(name, sizeof name, "S%05d", number);
  s.sample_name = name;
  s.sample_mass = 0.1f;
  s.sample_mass_typed = "0.1";
  s.calibration_record.done = true;
  s.calibration_record.moment_scale_error = 1.3e-5f;
  s.sample_journal.cycle_run = true;
  s.sample_journal.collection_file = "BIG.VSM";
  for (PointTable* table : {&s.hysteresis_table, &s.remanence_table})
    for (int seg = 1; seg <= 5; ++seg) {
      // The remanence curve comes back from Hmax in one step.
      const int points = table == &s.remanence_table && (seg == 2 || seg == 4) ? 1 : 17;
      table->moment[seg][0] = static_cast<float>(points);
      const float sign = seg == 3 || seg == 5 ? -1.0f : 1.0f;
      for (int p = 1; p <= points; ++p) {
        const float h = sign * (58.41237f * static_cast<float>(seg == 2 || seg == 4 ? 18 - p : p));
        table->field[seg][p] = h;
        table->field_spread[seg][p] = 0.0197f + 0.0001f * static_cast<float>(p);
        table->moment[seg][p] = 50.0f * std::tanh(h / 200.0f) + 0.005f * h +
                                0.0123457f * static_cast<float>(number % 100);
        table->moment_error[seg][p] = 0.00291f;
        JournalPoint point;
        point.remanence = table == &s.remanence_table;
        point.segment = seg;
        point.index = p;
        point.pass = 1;
        point.time = "2026-12-24T08:15:02+00:00";
        point.step_mt = 58.4f * static_cast<float>(p);
        point.field_mt = point.field_before_mt = point.field_after_mt = h;
        point.field_spread_mt = table->field_spread[seg][p];
        point.amplitude_counts = 1103.9238f;
        point.raw_moment_counts = 1103.9238f;
        point.moment_measured_uam2 = point.moment_corrected_uam2 = table->moment[seg][p];
        point.moment_symmetrized_uam2 = table->moment[seg][p];
        point.moment_error_uam2 = point.moment_error_symmetrized_uam2 = 0.00291f;
        s.sample_journal.points.push_back(point);
      }
    }
  return s;
}

class BigCollection {
 public:
  BigCollection() {
    std::string pattern = (fs::temp_directory_path() / "vsm-report-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::ofstream collection(path(), std::ios::binary);
    std::ofstream journal(path() + ".jsonl", std::ios::binary);
    for (int n = 1; n <= kRecords; ++n) {
      RunState s = sample(n);
      const std::string record = sample_record(s, "24/12/2026");
      collection << record;
      s.sample_journal.collection_first_line = record.substr(0, record.find('\r'));
      if (n % 10 != 0) journal << sample_line(s);
    }
    journal.flush();
    journal_bytes_ = static_cast<double>(fs::file_size(path() + ".jsonl"));
  }
  ~BigCollection() { fs::remove_all(dir_); }
  std::string path() const { return (dir_ / "BIG.VSM").string(); }
  double journal_bytes() const { return journal_bytes_; }

 private:
  fs::path dir_;
  double journal_bytes_ = 0;
};

const BigCollection& big_collection() {
  static const BigCollection files;
  return files;
}

void BM_ReportOfTenThousandRecords(benchmark::State& state) {
  const BigCollection& files = big_collection();
  const JournalUse use = state.range(0) != 0 ? JournalUse::read : JournalUse::ignore;
  const ReportUnits units{};
  std::size_t records = 0, from_journal = 0, issues_count = 0, bytes = 0;
  for (auto _ : state) {
    records = from_journal = bytes = 0;
    std::vector<ReportIssue> issues;
    for_each_record(
        files.path(), kSteps, issues,
        [&](SampleReport&& sample) {
          const LoopFigures figures = loop_figures(sample);
          bytes += sample_table(sample, figures, units).size() +
                   points_csv_rows(sample, units).size() +
                   summary_csv_row(sample, figures, units).size() +
                   svg_plot_panel(sample, records, kRecords, units).size();
          ++records;
          from_journal += sample.from_journal;
        },
        use);
    issues_count = issues.size();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["from_journal"] = static_cast<double>(from_journal);
  state.counters["issues"] = static_cast<double>(issues_count);
  state.counters["journal_MB"] = files.journal_bytes() / 1e6;
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReportOfTenThousandRecords)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
