/*
 * Turns the magnet's field over a gated window into a signed count, driven by the values written
 * to the control port. Opening the window zeroes the integral, integrate_until adds stretches to
 * it, and closing it fixes the count and overflow flag that data_byte then serves in pieces.
 * Stretches must be added in time order and before the magnet's drive changes, since the magnet
 * answers only for its latest drive.
 */
#include "instrument/sim/field_converter.h"

#include <cmath>

#include "instrument/port_map.h"
#include "instrument/sim/timer_channel.h"

using namespace io_port;

namespace {
constexpr double full_scale_counts = 32767;
constexpr double seconds_per_ns = 1e-9;
// The window the converter's scale was set for: eleven and a half periods of the 60 Hz
// pacer (divisor 19888), the window of a field reading.
constexpr double nominal_window_ns =
    11.5 * 19888 * 1e9 / static_cast<double>(TimerChannel2::input_clock_hz);
}  // namespace

FieldConverter::FieldConverter(const FieldConverterConfig& config, NoiseSource& noise)
    : config_(config), noise_(noise) {}

void FieldConverter::set_control(std::int64_t now_ns, std::uint8_t value, const Magnet& magnet) {
  const std::uint8_t previous = control_;
  control_ = value;
  if (value == kFieldIdle) {
    window_open_ = false;
    reading_held_ = false;
    count_bits_ = kFieldCountPositiveBit;
    overflow_ = false;
  } else if (value == kFieldOpenWindow && previous == kFieldIdle) {
    // Reached only straight from idle, so writing the value again does not restart the integral.
    window_open_ = true;
    integrated_until_ns_ = now_ns;
    field_integral_mt_ns_ = 0;
  } else if (value == kFieldSelectStatus && window_open_) {
    // Once the window is closed, selecting the status again leaves the held reading as it is.
    close_window(now_ns, magnet);
  }
  if (value == kFieldSelectStatus || value == kFieldSelectHigh || value == kFieldSelectLow) {
    selected_ = value;
  }
}

void FieldConverter::integrate_until(std::int64_t now_ns, const Magnet& magnet) {
  if (!window_open_ || now_ns <= integrated_until_ns_) return;
  field_integral_mt_ns_ += magnet.field_integral_mt_ns(integrated_until_ns_, now_ns);
  integrated_until_ns_ = now_ns;
}

void FieldConverter::close_window(std::int64_t now_ns, const Magnet& magnet) {
  // This must come before the window is marked closed, as integrate_until does nothing on a closed
  // window.
  integrate_until(now_ns, magnet);
  window_open_ = false;
  // The count grows with the field for as long as the window is open, whatever its length.
  const double counts =
      std::nearbyint(field_integral_mt_ns_ / nominal_window_ns / config_.mt_per_count +
                     drift_counts(now_ns) + config_.noise_counts_rms * noise_.normal());
  // In an overflow spell the converter reads as beyond full scale, whatever the field.
  const bool spell = overflow_spell(now_ns);
  overflow_ = spell || std::abs(counts) > full_scale_counts;
  // Limiting the magnitude to 32767 before the cast keeps bit 15 free for the sign: +100 becomes
  // 0x8064 and -100 becomes 0x0064.
  const auto magnitude = static_cast<std::uint16_t>(
      spell ? full_scale_counts : std::fmin(std::abs(counts), full_scale_counts));
  count_bits_ =
      static_cast<std::uint16_t>(counts >= 0 ? magnitude | kFieldCountPositiveBit : magnitude);
  reading_held_ = true;
}

bool FieldConverter::overflow_spell(std::int64_t now_ns) const {
  const double now_s = static_cast<double>(now_ns) * seconds_per_ns;
  return now_s >= config_.overflow_from_s &&
         now_s < config_.overflow_from_s + config_.overflow_for_s;
}

double FieldConverter::drift_counts(std::int64_t now_ns) const {
  // Measured from the drift's start, so the offset grows from 0 without a jump.
  const double since_s = static_cast<double>(now_ns) * seconds_per_ns - config_.drift_from_s;
  return since_s > 0 ? config_.drift_counts_per_s * since_s : 0;
}

std::uint8_t FieldConverter::data_byte() const {
  if (selected_ == kFieldSelectStatus) {
    return static_cast<std::uint8_t>((overflow_ ? kFieldOverflowBit : 0) |
                                     (reading_held_ ? status_reading_held_bit : 0));
  }
  if (selected_ == kFieldSelectHigh) return static_cast<std::uint8_t>(count_bits_ >> 8);
  if (selected_ == kFieldSelectLow) return static_cast<std::uint8_t>(count_bits_ & 0xFF);
  // Nothing has been selected since construction.
  return 0xFF;
}
