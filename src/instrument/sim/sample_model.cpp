/*
 * Turns an applied field into a moment: a linear law when there are no hysterons, otherwise their
 * magnetisation scaled to saturation plus a reversible linear part. The hysteron part is cached
 * with the field it was computed at, so the order of calls is the sample's history. The loop
 * figures drive a model of their own through the same call.
 */
#include "instrument/sim/sample_model.h"

#include <cmath>
#include <stdexcept>

SampleModel::SampleModel(const SampleParameters& parameters) : parameters_(parameters) {
  if (parameters.kind == SampleParameters::Kind::empty_holder) {
    throw std::invalid_argument("an empty holder is modelled by its holder's own section");
  }
  if (parameters.kind == SampleParameters::Kind::ferromagnet) {
    hysterons_.emplace(PreisachModel::Distribution{parameters.coercive_field_mt,
                                                   parameters.coercive_spread_mt,
                                                   parameters.interaction_spread_mt});
  }
}

double SampleModel::moment_uam2(double field_mt) {
  if (!hysterons_)
    return parameters_.susceptibility_m3_per_kg * parameters_.mass_g * field_mt / mu0;
  // The distance is taken from the last field the hysterons saw, not from the last call, so a slow
  // creep adds up: of steps of 0.0004 mT, two are skipped and the third, 0.0012 mT away, is
  // applied.
  if (!last_field_mt_ || std::abs(field_mt - *last_field_mt_) >= field_resolution_mt) {
    hysteretic_moment_uam2_ = parameters_.saturation_moment_uam2 * hysterons_->apply(field_mt);
    last_field_mt_ = field_mt;
  }
  return hysteretic_moment_uam2_ + parameters_.reversible_susceptibility_uam2_per_mt * field_mt;
}

void SampleModel::demagnetise() {
  if (!hysterons_) return;
  hysterons_->demagnetise();
  // Otherwise a next field close to the old one would skip the hysterons and return the reversible
  // part alone.
  last_field_mt_.reset();
  hysteretic_moment_uam2_ = 0;
}

MajorLoopTruth major_loop_figures(const SampleParameters& parameters, double max_field_mt) {
  SampleModel model(parameters);
  MajorLoopTruth figures;
  figures.moment_at_max_uam2 = model.moment_uam2(max_field_mt);
  // A Preisach model forgets everything below its last extreme, so each point of the
  // descending branch is reached by going up to +max and straight down to the field.
  const auto descending = [&](double field_mt) {
    model.moment_uam2(max_field_mt);
    return model.moment_uam2(field_mt);
  };
  figures.remanent_moment_uam2 = descending(0);
  double above_mt = 0;  // moment >= 0 here
  double below_mt = -max_field_mt;
  // Bisection needs a change of sign; without one the coercive field stays 0.
  if (figures.remanent_moment_uam2 <= 0 || descending(below_mt) > 0) return figures;
  // Each pass halves the bracket: 1000 mT wide at first, it takes 20 passes to reach 0.00095 mT.
  while (above_mt - below_mt > SampleModel::field_resolution_mt) {
    const double middle_mt = (above_mt + below_mt) / 2;
    (descending(middle_mt) >= 0 ? above_mt : below_mt) = middle_mt;
  }
  figures.coercive_field_mt = -(above_mt + below_mt) / 2;
  return figures;
}
