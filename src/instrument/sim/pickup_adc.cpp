#include "instrument/sim/pickup_adc.h"

#include <algorithm>

namespace {
constexpr double lowest_sample = -2048;
constexpr double highest_sample = 2047;
// Samples in range are lifted above 0 and truncated: rounding to the nearest count, halves
// up, without a call into the maths library.
constexpr int rounding_lift = 4096;
}  // namespace

// The bench gives the gain as the detected amplitude for the full drive; the arm's lag
// takes some of the drive's amplitude away, and the coil gain makes up for it.
PickupAdc::PickupAdc(const PickupConfig& config, const Vibrator& vibrator, NoiseSource& noise)
    : config_(config),
      noise_(noise),
      counts_per_uam2_per_code_(
          config.coil_gain_counts_per_uam2 /
          (drive_amplitude_codes *
           vibrator.fundamental_gain(drive_point_period_ns, drive_points_per_cycle))) {}

void PickupAdc::convert(double moment_uam2, double arm_position_codes, double attenuator_fraction) {
  const double displacement_codes = arm_position_codes - drive_centre_codes;
  if (config_.clip_always) {
    // The overloaded amplifier swings from rail to rail with the arm.
    sample_ = displacement_codes >= 0 ? static_cast<int>(highest_sample)
                                      : static_cast<int>(lowest_sample);
    return;
  }
  double signal =
      counts_per_uam2_per_code_ * moment_uam2 * displacement_codes * attenuator_fraction +
      config_.offset_counts;
  if (config_.noise_counts_rms > 0) signal += config_.noise_counts_rms * noise_.normal();
  const double clipped = std::clamp(signal, lowest_sample, highest_sample);
  sample_ = static_cast<int>(clipped + (rounding_lift + 0.5)) - rounding_lift;
}
