#pragma once
// A bench instrument for tests that need exact control of what is measured: the magnet is
// a function of the two DAC values last loaded, the field converter reports that field in
// counts of 0.03947287 mT, and the pick-up converter delivers a clean 50 Hz signal whose
// amplitude and phase the test chooses per acquisition (when its first sample is read).
// The timer output toggles on every read of 0x61, so every pacer wait ends at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>

#include "instrument/port_io.h"
#include "support/field_commands.h"

struct PickUp {
  double amplitude = 0;    // converter counts; negative is the opposite phase
  double phase_deg = 270;  // the moment readout's phase, 270 at start-up
};

class BenchInstrument : public PortIo {
 public:
  static constexpr double kFieldScaleMt = 0.03947287;

  // Field in mT for the signed main and fine DAC values.
  std::function<double(int main, int fine)> magnet_mt = [](int main, int fine) {
    return main / 18.3 + fine / 3200.0;
  };
  // Signal of an acquisition, given the field at its start.
  std::function<PickUp(double field_mt)> pickup = [](double) { return PickUp{}; };

  FieldCommandDecoder decoder;
  int acquisitions = 0;

  double field_mt() const { return magnet_mt(decoder.main_value, decoder.fine_value); }

  std::uint8_t read_port(std::uint16_t port) override {
    if (port == kSystemControl) {
      timer_output_ ^= kTimerOutput;
      return static_cast<std::uint8_t>((system_control_ & ~kTimerOutput) | timer_output_);
    }
    if (port == kFieldData) return field_byte();
    if (port == kPickupData) return pickup_byte();
    return 0;
  }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    decoder.write(port, value);
    if (port == kSystemControl) system_control_ = value;
    if (port == kFieldControl) {
      field_select_ = value;
      if (value == kStatusSelect) latch_field();
    }
    if (port == kConverterControl) adc_select_ = value;
  }
  void mask_interrupts() override {}
  void unmask_interrupts() override {}

 private:
  static constexpr std::uint16_t kSystemControl = 0x61;
  static constexpr std::uint16_t kFieldData = 0x300;
  static constexpr std::uint16_t kPickupData = 0x301;
  static constexpr std::uint16_t kFieldControl = 0x304;
  static constexpr std::uint16_t kConverterControl = 0x305;
  static constexpr std::uint8_t kTimerOutput = 0x20;
  static constexpr std::uint8_t kStatusSelect = 9;
  static constexpr std::uint8_t kHighSelect = 1;
  static constexpr std::uint8_t kAdcHighSelect = 2;
  static constexpr int kSamplesPerAcquisition = 273 * 16;

  void latch_field() {
    const long count = std::lround(field_mt() / kFieldScaleMt);
    const long magnitude = std::min(std::labs(count), 32767L);
    // Sign and magnitude with bit 15 set for a positive field.
    field_raw_ = static_cast<std::uint16_t>(count >= 0 ? 0x8000 | magnitude : magnitude);
  }
  std::uint8_t field_byte() const {
    if (field_select_ == kStatusSelect) return 0;
    if (field_select_ == kHighSelect) return static_cast<std::uint8_t>(field_raw_ >> 8);
    return static_cast<std::uint8_t>(field_raw_ & 0xFF);
  }
  std::uint8_t pickup_byte() {
    if (adc_select_ != kAdcHighSelect) return static_cast<std::uint8_t>((sample_code_ & 0xF) << 4);
    const long index = samples_read_++ % kSamplesPerAcquisition;
    if (index == 0) {
      signal_ = pickup(field_mt());
      ++acquisitions;
    }
    // x(i) = a cos((i - 1) 22.5 deg - theta) has the readout phase 90 - theta.
    const double point = static_cast<double>(index % 16);
    const double theta_deg = 90 - signal_.phase_deg;
    const double x =
        signal_.amplitude * std::cos((point * 22.5 - theta_deg) * 3.14159265358979 / 180);
    const long sample = std::clamp(std::lround(x), -2048L, 2047L);
    sample_code_ = static_cast<unsigned>(sample + 2048);
    return static_cast<std::uint8_t>(sample_code_ >> 4);
  }

  std::uint8_t system_control_ = 0;
  std::uint8_t timer_output_ = 0;
  std::uint8_t field_select_ = 2;
  std::uint8_t adc_select_ = 3;
  std::uint16_t field_raw_ = 0x8000;
  long samples_read_ = 0;
  unsigned sample_code_ = 2048;
  PickUp signal_;
};

// Signals from a list, one per acquisition, then none.
inline std::function<PickUp(double)> scripted_moments(std::deque<double> amplitudes) {
  return [amplitudes = std::move(amplitudes)](double) mutable {
    if (amplitudes.empty()) return PickUp{};
    const double a = amplitudes.front();
    amplitudes.pop_front();
    return PickUp{a, 270};
  };
}
