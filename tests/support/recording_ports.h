#pragma once
// A PortIo that records every access in order and answers reads from a script: per port,
// a queue of values, then a fixed default. Port 0x61 toggles bit 5 on every read while no
// script is given for it, so pacer waits end.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "instrument/port_io.h"

struct PortAccess {
  enum Kind { in, out, cli, sti } kind;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool operator==(const PortAccess&) const = default;
};

class RecordingPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override;
  void unmask_interrupts() override;

  // Values the next reads of a port return, in order.
  void queue_reads(std::uint16_t port, std::vector<std::uint8_t> values);
  void set_default_read(std::uint16_t port, std::uint8_t value);

  std::vector<PortAccess> accesses;
  // The writes to one port, in order.
  std::vector<std::uint8_t> writes_to(std::uint16_t port) const;
  int count(PortAccess::Kind kind, std::uint16_t port) const;
  bool interrupts_masked = false;

 private:
  std::map<std::uint16_t, std::deque<std::uint8_t>> queued_;
  std::map<std::uint16_t, std::uint8_t> defaults_;
  std::uint8_t timer_port_value_ = 0;
};
