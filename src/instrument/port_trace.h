#pragma once
// A PortIo that passes every access on to another one and writes it to a text stream, one
// line per access or interrupt mask change, in order:
//
//   <seconds> <in|out|cli|sti> <port hex> <value hex>[ x<count>]
//
// e.g. "36000.001250 out 302 9". Seconds come from the clock given at construction (fixed,
// six decimals), ports and values are lower-case hex without prefix, and cli/sti lines
// carry port 0 and value 0. The pacer waits poll port 0x61 thousands of times a second: a
// run of identical reads of it (same value) is one line, stamped with the time of its first
// read and ending in " x<count>" when there was more than one.
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "instrument/port_io.h"

class TracingPorts : public PortIo {
 public:
  TracingPorts(PortIo& inner, std::ostream& out, std::function<double()> now_s);
  // Writes a pending run of reads.
  ~TracingPorts() override;
  TracingPorts(const TracingPorts&) = delete;
  TracingPorts& operator=(const TracingPorts&) = delete;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override;
  void unmask_interrupts() override;

  // Writes a pending run of reads now, so the stream is complete up to this access.
  void flush();

 private:
  void write_line(double seconds, const char* kind, std::uint16_t port, std::uint8_t value,
                  std::uint64_t count);

  PortIo& inner_;
  std::ostream& out_;
  std::function<double()> now_s_;
  // The run of identical 0x61 reads not yet written.
  std::uint64_t run_count_ = 0;  // 0: no run pending
  double run_start_s_ = 0;
  std::uint8_t run_value_ = 0;
};
