#include "bench_truth.h"

#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sample_model.h"

namespace {
constexpr double kResolution_mt = 1e-4;

// The remanence at zero field after +max and then -h.
double remanence_after(const SampleParameters& sample, double max_field_mt, double h) {
  SampleModel model(sample);
  model.moment_uam2(max_field_mt);
  model.moment_uam2(-h);
  return model.moment_uam2(0);
}
}  // namespace

LoopTruth loop_truth(const SampleParameters& sample, double max_field_mt, double top_part_from_mt) {
  LoopTruth truth;
  if (sample.kind != SampleParameters::Kind::ferromagnet) {
    truth.susceptibility = sample.susceptibility_m3_per_kg * sample.mass_g / mu0;
    truth.moment_at_max = truth.susceptibility * max_field_mt;
    return truth;
  }
  const MajorLoopTruth loop = major_loop_figures(sample, max_field_mt);
  truth.moment_at_max = loop.moment_at_max_uam2;
  truth.saturation = sample.saturation_moment_uam2;
  truth.susceptibility = sample.reversible_susceptibility_uam2_per_mt;
  truth.remanence = loop.remanent_moment_uam2;
  truth.coercive_field = loop.coercive_field_mt;
  const PreisachModel hysterons(
      {sample.coercive_field_mt, sample.coercive_spread_mt, sample.interaction_spread_mt});
  truth.saturated = hysterons.saturating_field_mt() <= top_part_from_mt;
  double low = 0, high = max_field_mt;
  if (remanence_after(sample, max_field_mt, high) < 0) {
    while (high - low > kResolution_mt) {
      const double middle = (low + high) / 2;
      (remanence_after(sample, max_field_mt, middle) > 0 ? low : high) = middle;
    }
    truth.remanent_coercivity = (low + high) / 2;
  }
  return truth;
}
