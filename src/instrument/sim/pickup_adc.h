#pragma once
// The pick-up chain and its 12-bit ADC behind ports 0x305 (control) and 0x301 (data). The
// coils, preamplifier and filter are taken by their net effect at the drive frequency: a
// signal proportional to the moment on the arm and to the arm's displacement from the
// centre of its stroke (the arm's lag is the instrument's phase), divided by the
// ATTENUATOR factor, plus the amplifier's offset and noise; sampled when bit 1 of 0x305
// rises, clipped to -2048..2047 and coded in offset binary (2048 = zero). A bench fault
// overloads the amplifier ahead of the ATTENUATOR: every sample is then at the end of the
// range on the side of the arm's displacement. Left out: the amplifier's AC coupling (a
// still arm away from centre reads as a steady signal) and harmonics of the coils' geometry.
#include <cstdint>

#include "instrument/port_map.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/noise_source.h"
#include "instrument/sim/vibrator.h"

class PickupAdc {
 public:
  // The drive's centre code and amplitude, and its timing: 16 points of 1492 timer clocks.
  static constexpr double drive_centre_codes = 120;
  static constexpr double drive_amplitude_codes = 120;
  static constexpr int drive_points_per_cycle = 16;
  static constexpr double drive_point_period_ns = 1492 * 1e9 / 1193182;

  PickupAdc(const PickupConfig& config, const Vibrator& vibrator, NoiseSource& noise);

  // A new value on port 0x305; true when it starts a conversion (bit 1 rising).
  bool set_control(std::uint8_t port_0x305) {
    const bool starts =
        (port_0x305 & io_port::kAdcControlBit) && !(control_ & io_port::kAdcControlBit);
    control_ = port_0x305;
    return starts;
  }
  // Samples the signal for a moment on the arm, the arm's position and the fraction of
  // the signal the ATTENUATOR passes (1 / its factor).
  void convert(double moment_uam2, double arm_position_codes, double attenuator_fraction);
  // The byte on port 0x301: high 8 bits, or the low 4 bits in the upper nibble.
  std::uint8_t data_byte() const {
    const auto code = static_cast<unsigned>(sample_ + io_port::kPickupAdcOffset);
    if (control_ & io_port::kAdcLowByteBit) return static_cast<std::uint8_t>((code & 0x0F) << 4);
    return static_cast<std::uint8_t>(code >> 4);
  }
  // The last sample, -2048..2047.
  int sample() const { return sample_; }

 private:
  PickupConfig config_;
  NoiseSource& noise_;
  // ADC counts per uAm2 per drive code of displacement, at ATTENUATOR 1.
  double counts_per_uam2_per_code_;
  std::uint8_t control_ = 0xFF;
  int sample_ = 0;
};
