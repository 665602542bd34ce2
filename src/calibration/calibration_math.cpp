#include "calibration/calibration_math.h"

#include <cmath>

#include "numeric/vector_conversion.h"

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

// Within the converter's resolution of zero (differences of whole counts, taken with half a
// count to spare for the rounding of the readings to single precision), or within the
// noise of the readings it is the difference of. Not a number is never resolved.
bool unresolved_field(double difference_mt, double scatter_mt, float field_scale) {
  const double magnitude = std::fabs(difference_mt);
  return !(magnitude >= (kFieldResolutionCounts + 0.5) * field_scale) ||
         !(magnitude > kFieldNoiseScatters * scatter_mt);
}

// The scatter of the difference of two readings.
double scatter_of_difference(FieldReading a, FieldReading b) {
  return std::hypot(static_cast<double>(a.scatter_mt), static_cast<double>(b.scatter_mt));
}

}  // namespace

std::optional<float> fine_dac_per_mt_from(FieldReading negative, FieldReading positive,
                                          float counts, float field_scale) {
  const double span = static_cast<double>(positive.mt) - negative.mt;
  if (span == 0 || unresolved_field(span, scatter_of_difference(negative, positive), field_scale))
    return std::nullopt;
  return if_finite((2 / span) * counts);
}

std::optional<MainDacModel> main_dac_model_from(FieldReading low, FieldReading high,
                                                float count_low, float count_high,
                                                float field_scale) {
  const double h1 = low.mt, h2 = high.mt, x = count_low, y = count_high;
  // Q = H1 H2 (H2 - H1): zero when any of its factors is.
  if (unresolved_field(h1, low.scatter_mt, field_scale) ||
      unresolved_field(h2, high.scatter_mt, field_scale) ||
      unresolved_field(h2 - h1, scatter_of_difference(low, high), field_scale))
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

float moment_scale_error_from(float moment_scale, float half_field_change,
                              float field_error_negative, float field_error_positive,
                              float half_moment_change, float moment_error_negative,
                              float moment_error_positive) {
  const double field_error =
      std::hypot(static_cast<double>(field_error_negative), field_error_positive) / 2;
  const double moment_error =
      std::hypot(static_cast<double>(moment_error_negative), moment_error_positive) / 2;
  const double relative = std::hypot(field_error / half_field_change,
                                     moment_error / static_cast<double>(half_moment_change));
  const double error = std::fabs(static_cast<double>(moment_scale)) * relative;
  return std::isfinite(error) ? static_cast<float>(error) : 0;
}

float projected_moment(float amplitude, float phase_deg, float onto_deg) {
  const Cartesian moment = spherical_to_cartesian(phase_deg, 0, amplitude);
  const Cartesian reference = spherical_to_cartesian(onto_deg, 0, 1);
  return static_cast<float>(static_cast<double>(moment.x) * reference.x +
                            static_cast<double>(moment.y) * reference.y +
                            static_cast<double>(moment.z) * reference.z);
}
