#include "bench_truth.h"

#include <functional>

#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sample_model.h"

namespace {
constexpr int kBisections = 40;
constexpr double kBeside_mt = 1e-6;  // a field just beyond a tread's end

using Staircase = std::function<double(double field_mt)>;

PreisachModel hysterons_of(const SampleParameters& sample) {
  return PreisachModel(
      {sample.coercive_field_mt, sample.coercive_spread_mt, sample.interaction_spread_mt});
}

// The field where a monotone staircase first takes another value than at `from`, looking
// towards `limit`; limit itself when it never does.
double tread_end(const Staircase& f, double from, double limit) {
  const double value = f(from);
  if (f(limit) == value) return limit;
  double same = from, other = limit;
  for (int n = 0; n < kBisections; ++n) {
    const double middle = (same + other) / 2;
    (f(middle) == value ? same : other) = middle;
  }
  return (same + other) / 2;
}

struct Tread {
  double middle, value;
};

Tread tread_at(const Staircase& f, double h, double low, double high) {
  return {(tread_end(f, h, low) + tread_end(f, h, high)) / 2, f(h)};
}

// The staircase made continuous: the line between the middles of the tread at h and its
// neighbour on h's side. The simulated sample's hysterons sit on a grid, so its branches
// are staircases with a step of a sixth of the interaction spread; the loop they stand
// for is the smooth one through the treads.
double smoothed(const Staircase& f, double h, double low, double high) {
  const Tread here = tread_at(f, h, low, high);
  const bool above = h >= here.middle;
  const double beyond =
      above ? tread_end(f, h, high) + kBeside_mt : tread_end(f, h, low) - kBeside_mt;
  if (beyond > high || beyond < low) return here.value;
  const Tread next = tread_at(f, beyond, low, high);
  if (next.middle == here.middle) return here.value;
  const double t = (h - here.middle) / (next.middle - here.middle);
  return here.value + t * (next.value - here.value);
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
    truth.susceptibility = sample.susceptibility_m3_per_kg * sample.mass_g / mu0;
    truth.moment_at_max = truth.susceptibility * max_field_mt;
    truth.susceptibility_per_mass = truth.susceptibility / typed_mass_g;
    return truth;
  }
  const MajorLoopTruth loop = major_loop_figures(sample, max_field_mt);
  truth.moment_at_max = loop.moment_at_max_uam2;
  truth.saturation = sample.saturation_moment_uam2;
  truth.susceptibility = sample.reversible_susceptibility_uam2_per_mt;
  truth.saturation_per_mass = truth.saturation / typed_mass_g;
  PreisachModel hysterons = hysterons_of(sample);
  truth.saturated = hysterons.saturating_field_mt() <= top_part_from_mt;
  const double ms = sample.saturation_moment_uam2, chi = truth.susceptibility;
  // The descending branch from +Hmax, and the remanence at zero field after +Hmax and -h.
  const Staircase descending = [&](double h) {
    hysterons.apply(max_field_mt);
    return hysterons.apply(h);
  };
  const Staircase remanence = [&](double h) {
    hysterons.apply(max_field_mt);
    hysterons.apply(-h);
    return hysterons.apply(0);
  };
  const auto moment = [&](double h) {
    return ms * smoothed(descending, h, -max_field_mt, max_field_mt) + chi * h;
  };
  truth.remanence = moment(0);
  if (*truth.remanence > 0 && moment(-max_field_mt) < 0)
    truth.coercive_field = -root(moment, -max_field_mt, 0);
  const auto remanent = [&](double h) { return -smoothed(remanence, h, 0, max_field_mt); };
  if (remanent(0) < 0 && remanent(max_field_mt) > 0)
    truth.remanent_coercivity = root(remanent, 0, max_field_mt);
  return truth;
}
