#include "calibration/calibration_math.h"

#include <cmath>

namespace {

// The magnetic constant in T m / A.
constexpr double kMu0 = 1.25663707612e-06;
// With the mass in g and the field in mT, 1000 x mass x susceptibility x H / mu0 is the
// moment of the reference sample in uAm2.
constexpr double kMassFactor = 1000;

std::optional<float> if_finite(double value) {
  const auto stored = static_cast<float>(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return stored;
}

// Within the converter's resolution of zero: differences of whole counts, taken with half a
// count to spare for the rounding of the readings to single precision.
bool unresolved_field(double difference_mt, float field_scale) {
  return std::fabs(difference_mt) < (kFieldResolutionCounts + 0.5) * field_scale;
}

}  // namespace

std::optional<float> fine_dac_per_mt_from(float field_negative, float field_positive, float counts,
                                          float field_scale) {
  const double span = static_cast<double>(field_positive) - field_negative;
  if (span == 0 || unresolved_field(span, field_scale)) return std::nullopt;
  return if_finite((2 / span) * counts);
}

std::optional<MainDacModel> main_dac_model_from(float field_low, float field_high, float count_low,
                                                float count_high, float field_scale) {
  const double h1 = field_low, h2 = field_high, x = count_low, y = count_high;
  // Q = H1 H2 (H2 - H1): zero when any of its factors is.
  if (unresolved_field(h1, field_scale) || unresolved_field(h2, field_scale) ||
      unresolved_field(h2 - h1, field_scale))
    return std::nullopt;
  const double q = h1 * h2 * h2 - h1 * h1 * h2;
  if (q == 0) return std::nullopt;
  const auto linear = if_finite((x * h2 * h2 - y * h1 * h1) / q);
  const auto quadratic = if_finite((y * h1 - x * h2) / q);
  if (!linear || !quadratic) return std::nullopt;
  return MainDacModel{*linear, *quadratic};
}

std::optional<float> moment_scale_from(float reference_mass, float reference_susceptibility,
                                       float half_field_change, float half_moment_change,
                                       float moment_error) {
  // Not a number fails the comparison, and so the test.
  if (!(std::fabs(static_cast<double>(half_moment_change)) >
        static_cast<double>(kMomentNoiseErrors) * moment_error))
    return std::nullopt;
  const double denominator = static_cast<double>(half_moment_change) * kMu0;
  if (denominator == 0) return std::nullopt;
  return if_finite(kMassFactor * reference_mass * reference_susceptibility * half_field_change /
                   denominator);
}
