#pragma once
// The replaceable byte-port interface under the whole instrument interface. On the
// instrument PC it reaches the real I/O card and PC timer; without the hardware a
// simulated instrument answers the same accesses.
#include <cstdint>

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual std::uint8_t read_port(std::uint16_t port) = 0;
  virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
  // Maskable interrupts are off for the whole of every converter sequence.
  virtual void mask_interrupts() = 0;
  virtual void unmask_interrupts() = 0;
};
