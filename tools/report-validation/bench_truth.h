#pragma once
// What a simulated sample's loop truly is, from the simulator's own sample model, for the
// Hmax the measurement reached. A Preisach sample's branches are staircases (its hysterons
// sit on a grid); Mr, Hc and Hcr are taken on the smooth loop through the middles of the
// treads, which the grid stands for.
#include <optional>

#include "instrument/sim/sample_parameters.h"

struct LoopTruth {
  double moment_at_max = 0;   // M(Hmax), uAm2
  double saturation = 0;      // Ms without the reversible part, uAm2
  double susceptibility = 0;  // high-field slope, uAm2/mT
  std::optional<double> remanence, coercive_field, remanent_coercivity;  // uAm2, mT, mT
  bool saturated = true;  // closed in the top part of the field range
  // Per gram of the mass the operator typed.
  std::optional<double> saturation_per_mass, susceptibility_per_mass;
};

LoopTruth loop_truth(const SampleParameters& sample, double max_field_mt, double top_part_from_mt,
                     double typed_mass_g);
