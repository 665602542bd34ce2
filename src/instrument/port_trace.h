#pragma once
// A PortIo that passes every access on to another one and writes it to a text stream, one
// line per access or interrupt mask change, in order:
//
//   <seconds> <in|out|cli|sti> <port hex> <value hex>[ x<count>]
//
// e.g. "36000.001250 out 302 9". Seconds come from the clock given at construction (fixed,
// six decimals), read as soon as the access returns, before any line is formatted, ports and values are lower-case hex without prefix, and cli/sti lines
// carry port 0 and value 0. The pacer waits poll port 0x61 thousands of times a second: a
// run of identical reads of it (same value) is one line, stamped with the time of its first
// read and ending in " x<count>" when there was more than one.
//
// Holding sequences (the real ports, where writing a file between two pacer waits could
// cost a period, and a compressed trace, whose members must be whole), the lines of a
// converter sequence are kept in memory, in room reserved once, and reach the stream,
// which is then flushed, when the sequence ends: a program killed between sequences leaves
// the trace whole up to the last one. Otherwise every line goes to the stream as it comes,
// and the stream's own buffer decides when the file is written.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "instrument/port_io.h"

class TracingPorts : public PortIo {
 public:
  TracingPorts(PortIo& inner, std::ostream& out, std::function<double()> now_s,
               bool hold_sequences = false);
  // Writes a pending run of reads.
  ~TracingPorts() override;
  TracingPorts(const TracingPorts&) = delete;
  TracingPorts& operator=(const TracingPorts&) = delete;

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override;
  void unmask_interrupts() override;

  // Writes a pending run of reads and the lines kept so far, and flushes the stream, so it
  // is complete up to this access.
  void flush();

  // Room for the lines of the longest sequence, a moment acquisition: 4368 phase points of
  // at most 10 lines (5 writes, 2 reads, 3 runs of the timer output) of at most 59
  // characters take 2.6 MB.
  static constexpr std::size_t sequence_bytes = 4 << 20;

 private:
  void write_line(double seconds, const char* kind, std::uint16_t port, std::uint8_t value,
                  std::uint64_t count);
  void write_pending_run();
  // The lines kept go to the stream now, unless a held sequence is under way; outside a
  // held sequence the stream is flushed.
  void write_out();

  PortIo& inner_;
  std::ostream& out_;
  std::function<double()> now_s_;
  bool hold_sequences_;
  std::string kept_;  // lines not yet written to the stream
  bool masked_ = false;
  // The run of identical 0x61 reads not yet written.
  std::uint64_t run_count_ = 0;  // 0: no run pending
  double run_start_s_ = 0;
  std::uint8_t run_value_ = 0;
};
