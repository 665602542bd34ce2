/*
 * Works out what a measured loop's figures should be, straight from the sample's parameters. A
 * sample that is not a ferromagnet is a straight line given by its susceptibility. For a
 * ferromagnet the sample model gives the moment at the largest field, and a Preisach model driven
 * through field histories gives the remanence and the two coercivities. These crossings are found
 * by bisection, and only where the ends of the field range differ in sign.
 */
#include "bench_truth.h"

#include <functional>

#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sample_model.h"

namespace {
// 40 halvings narrow a bracket of 1000 mT to about 1e-9 mT.
constexpr int kBisections = 40;

PreisachModel hysterons_of(const SampleParameters& sample) {
  return PreisachModel(
      {sample.coercive_field_mt, sample.coercive_spread_mt, sample.interaction_spread_mt});
}

// The field in [low, high] where an increasing function crosses 0.
double root(const std::function<double(double)>& g, double low, double high) {
  for (int n = 0; n < kBisections; ++n) {
    const double middle = (low + high) / 2;
    (g(middle) > 0 ? high : low) = middle;
  }
  return (low + high) / 2;
}
}  // namespace

LoopTruth loop_truth(const SampleParameters& sample, double max_field_mt, double top_part_from_mt,
                     double typed_mass_g) {
  LoopTruth truth;
  if (sample.kind != SampleParameters::Kind::ferromagnet) {
    // Grams and mT each bring a factor of 1e-3, so with mu0 in SI units the slope is in uAm2/mT:
    // 4e-7 * 0.2 / 1.257e-6 is about 0.064.
    truth.susceptibility = sample.susceptibility_m3_per_kg * sample.mass_g / mu0;
    truth.moment_at_max = truth.susceptibility * max_field_mt;
    truth.susceptibility_per_mass = truth.susceptibility / typed_mass_g;
    truth.saturation_per_mass = 0;
    return truth;
  }
  const MajorLoopTruth loop = major_loop_figures(sample, max_field_mt);
  truth.moment_at_max = loop.moment_at_max_uam2;
  truth.saturation = sample.saturation_moment_uam2;
  truth.susceptibility = sample.reversible_susceptibility_uam2_per_mt;
  truth.saturation_per_mass = truth.saturation / typed_mass_g;
  truth.susceptibility_per_mass = truth.susceptibility / typed_mass_g;
  PreisachModel hysterons = hysterons_of(sample);
  truth.saturated = hysterons.saturating_field_mt() <= top_part_from_mt;
  const double ms = sample.saturation_moment_uam2, chi = truth.susceptibility;
  // The descending branch from +Hmax, and the remanence at zero field after +Hmax and -h;
  // a Preisach model forgets the loops a larger excursion closes, so each is reached again
  // from +Hmax.
  const auto moment = [&](double h) {
    hysterons.apply(max_field_mt);
    return ms * hysterons.apply(h) + chi * h;
  };
  const auto remanent = [&](double h) {
    hysterons.apply(max_field_mt);
    hysterons.apply(-h);
    // Negated so that it rises with h, as root needs.
    return -hysterons.apply(0);
  };
  truth.remanence = moment(0);
  // The crossing lies at a negative field, and Hc is its size.
  if (*truth.remanence > 0 && moment(-max_field_mt) < 0)
    truth.coercive_field = -root(moment, -max_field_mt, 0);
  if (remanent(0) < 0 && remanent(max_field_mt) > 0)
    truth.remanent_coercivity = root(remanent, 0, max_field_mt);
  return truth;
}
