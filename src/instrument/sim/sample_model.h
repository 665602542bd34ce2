#pragma once
// The magnetic moment of what sits on the vibrating arm as a function of the applied field
// and its history: linear para- and diamagnets, and hysteretic samples (a Preisach model
// plus a reversible susceptibility). Left out: demagnetising fields of the sample's shape,
// temperature, and any frequency dependence.
#include <optional>

#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sample_parameters.h"

// The magnetic constant, as the calibration's moment formula uses it.
inline constexpr double mu0 = 1.25663707612e-06;

class SampleModel {
 public:
  // A sample of any kind except empty_holder, which the bench resolves to its holder.
  // Starts AC-demagnetised.
  explicit SampleModel(const SampleParameters& parameters);

  // Applies the field to the sample (its history moves on) and returns its moment. A field
  // within field_resolution_mt of the last one applied leaves the hysterons as they are.
  double moment_uam2(double field_mt);
  void demagnetise();
  const SampleParameters& parameters() const { return parameters_; }

  static constexpr double field_resolution_mt = 1e-3;

 private:
  SampleParameters parameters_;
  std::optional<PreisachModel> hysterons_;
  std::optional<double> last_field_mt_;
  double hysteretic_moment_uam2_ = 0;
};

// The true major loop between +max_field_mt and -max_field_mt of a fresh sample model:
// the descending branch from +max_field_mt gives the coercive field (where it crosses
// zero moment) and the remanent moment (at zero field).
struct MajorLoopTruth {
  double coercive_field_mt = 0;
  double remanent_moment_uam2 = 0;
  double moment_at_max_uam2 = 0;
};
MajorLoopTruth major_loop_figures(const SampleParameters& parameters, double max_field_mt);
