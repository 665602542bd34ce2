#pragma once
// Passes every access through to the ports and, at the end of each converter sequence
// (unmask_interrupts), ends the run if a stop was requested: the sequence under way has
// finished, so the DACs and the pacer are in a known state. The same safe point runs
// after_sequence, which may end the run by throwing (a trace that can no longer be
// written).
#include <functional>
#include <utility>

#include "instrument/port_io.h"

class StoppablePorts : public PortIo {
 public:
  explicit StoppablePorts(PortIo& inner, std::function<void()> after_sequence = {})
      : inner_(inner), after_sequence_(std::move(after_sequence)) {}
  std::uint8_t read_port(std::uint16_t port) override { return inner_.read_port(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    inner_.write_port(port, value);
  }
  void mask_interrupts() override { inner_.mask_interrupts(); }
  void unmask_interrupts() override;

 private:
  PortIo& inner_;
  std::function<void()> after_sequence_;
};
