// The measurement journal's line of the largest Sample: both curve kinds at all 19 points
// of all five Segments (190 measured points, 70 stored ones). It is built once per Sample,
// between the end of the cycle and the end menu.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/run_state.h"
#include "cycle/journal_lines.h"

namespace {

RunState largest_sample() {
  RunState s;
  s.step_count = 20;
  for (int k = 1; k <= 20; ++k) s.step_values[k] = 50.0f * static_cast<float>(k - 1);
  s.sample_name = "FERRITA";
  s.sample_mass_typed = "0.0124";
  s.sample_journal.cycle_run = true;
  for (PointTable* table : {&s.hysteresis_table, &s.remanence_table})
    for (int seg = 1; seg <= 5; ++seg) {
      table->moment[seg][0] = 19;
      for (int p = 1; p <= 19; ++p) {
        table->field[seg][p] = 49.123f * static_cast<float>(p);
        table->field_spread[seg][p] = 0.0197f;
        table->moment[seg][p] = 20.5f * std::tanh(0.1f * static_cast<float>(p));
        table->moment_error[seg][p] = 0.00291f;
      }
    }
  JournalPoint point;
  point.time = "2026-12-24T08:15:02+00:00";
  point.field_mt = 501.11795f;
  point.raw_moment_counts = 1103.9238f;
  point.moment_measured_uam2 = -47.468727f;
  s.sample_journal.points.assign(190, point);
  return s;
}

void BM_JournalLineOfTheLargestSample(benchmark::State& state) {
  const RunState s = largest_sample();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string line = sample_line(s);
    bytes = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["line_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JournalLineOfTheLargestSample)->Unit(benchmark::kMicrosecond);

}  // namespace
