#pragma once
// The integrating field converter behind ports 0x304 (control) and 0x300 (data): while its
// gate window is open it counts at a rate proportional to the probe's field, scaled so
// that the nominal window (11.5 periods of the 60 Hz pacer) gives field / mt_per_count; a
// window stretched by lost pacer periods reads high, as the real one does. The reading,
// with the converter's noise, is a 16-bit sign-magnitude count whose sign bit is inverted
// (bit 15 set = positive), held at 32767 with the overflow flag beyond full scale. Faults the bench
// may add: a spell in which every reading is flagged as beyond full scale, and an offset of the
// probe that drifts at a steady rate. Left out: the probe's temperature drift as such, and a
// count that would change while it is being read.
#include <cstdint>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/magnet.h"
#include "instrument/sim/noise_source.h"

class FieldConverter {
 public:
  FieldConverter(const FieldConverterConfig& config, NoiseSource& noise);

  // A new value on port 0x304:
  //   2  window closed, count cleared      3 after 2  window open
  //   9  window closed, status on 0x300    1  high byte on 0x300    3 after 1  low byte
  void set_control(std::int64_t now_ns, std::uint8_t value, const Magnet& magnet);
  // Takes the field into the window's count up to now; called before the magnet's drive
  // changes, so each stretch of the window is integrated under its own drive.
  void integrate_until(std::int64_t now_ns, const Magnet& magnet);
  // The byte on port 0x300.
  std::uint8_t data_byte() const;

  bool window_open() const { return window_open_; }
  // The last reading as the 16 bits of the count, and its overflow flag.
  std::uint16_t count_bits() const { return count_bits_; }
  bool overflow() const { return overflow_; }

  // Status byte: bit 7 overflow, bit 0 a reading is held; the others read 0.
  static constexpr std::uint8_t status_reading_held_bit = 0x01;

 private:
  void close_window(std::int64_t now_ns, const Magnet& magnet);
  // The bench's faults at a reading that ends at now_ns.
  bool overflow_spell(std::int64_t now_ns) const;
  double drift_counts(std::int64_t now_ns) const;

  FieldConverterConfig config_;
  NoiseSource& noise_;
  std::uint8_t control_ = 0xFF;
  std::uint8_t selected_ = 0xFF;  // what 0x300 shows: 9, 1 or 3 (low byte)
  bool window_open_ = false;
  std::int64_t integrated_until_ns_ = 0;
  double field_integral_mt_ns_ = 0;
  bool reading_held_ = false;
  std::uint16_t count_bits_ = 0x8000;  // positive zero
  bool overflow_ = false;
};
