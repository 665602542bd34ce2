/*
 * Computes reference values for a simulated bench directly from its sample and pickup parameters.
 * The functions returning a single moment build a new sample model per call, so no field history
 * passes between calls. The moment scale depends on the fundamental of the drive table.
 */
#include "end_to_end/bench_truth.h"

#include <complex>
#include <numbers>

#include "core/run_state.h"
#include "instrument/drive_tables.h"
#include "instrument/sim/pickup_adc.h"
#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sample_model.h"

std::string session_bench_path() {
  return std::string(VSM_SOURCE_DIR) + "/demo/bench.ini";
}

BenchConfig session_bench() {
  return load_bench_file(session_bench_path());
}

TrueLoop true_major_loop(const SampleParameters& sample, double max_field_mt) {
  const auto figures = major_loop_figures(sample, max_field_mt);
  return {figures.coercive_field_mt, figures.remanent_moment_uam2, figures.moment_at_max_uam2};
}

double true_closure_field_mt(const SampleParameters& sample) {
  // Other kinds of sample get 0 without a hysteron model being built.
  if (sample.kind != SampleParameters::Kind::ferromagnet) return 0;
  const PreisachModel hysterons(
      {sample.coercive_field_mt, sample.coercive_spread_mt, sample.interaction_spread_mt});
  return hysterons.saturating_field_mt();
}

double true_descending_moment(const SampleParameters& sample, double max_field_mt,
                              double field_mt) {
  SampleModel model(sample);
  // Called for its effect on the model's history: going to the maximum first puts the next reading
  // on the descending branch.
  model.moment_uam2(max_field_mt);
  return model.moment_uam2(field_mt);
}

double true_virgin_moment(const SampleParameters& sample, double field_mt) {
  return SampleModel(sample).moment_uam2(field_mt);
}

// The rounded cosine of 16 points has a fundamental of 120.129 codes, not the 120 the
// bench's coil gain is given for.
double drive_fundamental_codes() {
  RunState state;
  fill_drive_tables(state);
  std::complex<double> sum = 0;
  // Correlates with one turn per cycle; starting at 1 shifts only the phase, which the magnitude
  // drops.
  for (int i = 1; i <= PickupAdc::drive_points_per_cycle; ++i)
    sum += static_cast<double>(state.drive_table[i]) *
           std::polar(1.0, -2 * std::numbers::pi * i / PickupAdc::drive_points_per_cycle);
  return 2 * std::abs(sum) / PickupAdc::drive_points_per_cycle;
}

double true_moment_scale(const BenchConfig& bench) {
  // With 120 against 120.129 codes, this is about 0.9989 divided by the coil gain.
  return PickupAdc::drive_amplitude_codes /
         (drive_fundamental_codes() * bench.pickup.coil_gain_counts_per_uam2);
}
