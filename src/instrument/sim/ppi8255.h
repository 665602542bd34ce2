#pragma once
// One 8255 programmable peripheral interface in mode 0 (simple input and output), as the
// I/O card carries two of them. Models the mode-set word (directions; every output latch
// cleared), the port C bit set/reset word, output latches and input pins. Left out: the
// strobed modes 1 and 2 (a mode-set word asking for them is taken as mode 0).
#include <array>
#include <cstdint>

class Ppi8255 {
 public:
  enum Port { a = 0, b = 1, c = 2 };

  // A word written to the control port: mode set (bit 7 = 1) or port C bit set/reset.
  void write_control(std::uint8_t word);
  // A byte written to a port; bits of a port set as input only reach its latch.
  void write(Port port, std::uint8_t value) { latch_[port] = value; }
  // What the processor reads: input_pins on input bits, the latch on output bits.
  std::uint8_t read(Port port, std::uint8_t input_pins) const {
    const std::uint8_t out = output_mask_[port];
    return static_cast<std::uint8_t>((latch_[port] & out) | (input_pins & ~out));
  }
  // What the port drives toward the instrument: the latch on output bits; input bits
  // float high.
  std::uint8_t driven(Port port) const {
    const std::uint8_t out = output_mask_[port];
    return static_cast<std::uint8_t>((latch_[port] & out) | ~out);
  }
  std::uint8_t output_mask(Port port) const { return output_mask_[port]; }

 private:
  // After reset every port is an input.
  std::array<std::uint8_t, 3> latch_{};
  std::array<std::uint8_t, 3> output_mask_{};
};
