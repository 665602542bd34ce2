#pragma once
// The two serially loaded field DACs and the main DAC's polarity relay, as they hang on
// ports 0x305 (load selects) and 0x306 (data, clock, polarity pulses). Left out: the
// relay's operate time (it switches on the rise of its pulse) and the DACs' settling.
#include <cstdint>

class SerialDacs {
 public:
  // New levels on port 0x306 (serial line); true when a DAC output or the relay changed,
  // for the magnet to follow.
  bool set_serial_lines(std::uint8_t port_0x306);
  // New levels on port 0x305 (load selects).
  void set_load_selects(std::uint8_t port_0x305) { load_selects_ = port_0x305; }

  // Fine DAC: two's complement code as a signed count.
  int fine_count() const { return static_cast<std::int16_t>(fine_code_); }
  std::uint16_t fine_code() const { return fine_code_; }
  // Main DAC: magnitude code; the relay gives its sign.
  std::uint16_t main_code() const { return main_code_; }
  // +1 or -1.
  int polarity() const { return polarity_; }
  // Main DAC count with the relay's sign.
  int main_count() const { return polarity_ * main_code_; }
  std::uint16_t shift_register() const { return shift_register_; }

 private:
  std::uint8_t serial_lines_ = 0xFF;  // lines float high until the PPI drives them
  std::uint8_t load_selects_ = 0xFF;
  std::uint16_t shift_register_ = 0;
  std::uint16_t fine_code_ = 0;
  std::uint16_t main_code_ = 0;
  int polarity_ = 1;
};
