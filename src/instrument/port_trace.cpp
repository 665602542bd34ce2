#include "instrument/port_trace.h"

#include <ostream>
#include <utility>

#include "instrument/port_map.h"
#include "instrument/trace_line.h"

TracingPorts::TracingPorts(PortIo& inner, std::ostream& out, std::function<double()> now_s)
    : inner_(inner), out_(out), now_s_(std::move(now_s)) {}

TracingPorts::~TracingPorts() {
  flush();
}

std::uint8_t TracingPorts::read_port(std::uint16_t port) {
  const std::uint8_t value = inner_.read_port(port);
  if (port == io_port::kSystemControl) {
    if (run_count_ != 0 && value == run_value_) {
      ++run_count_;
      return value;
    }
    flush();
    run_start_s_ = now_s_();
    run_value_ = value;
    run_count_ = 1;
    return value;
  }
  flush();
  write_line(now_s_(), "in", port, value, 1);
  return value;
}

void TracingPorts::write_port(std::uint16_t port, std::uint8_t value) {
  inner_.write_port(port, value);
  flush();
  write_line(now_s_(), "out", port, value, 1);
}

void TracingPorts::mask_interrupts() {
  inner_.mask_interrupts();
  flush();
  write_line(now_s_(), "cli", 0, 0, 1);
}

void TracingPorts::unmask_interrupts() {
  inner_.unmask_interrupts();
  flush();
  write_line(now_s_(), "sti", 0, 0, 1);
}

void TracingPorts::flush() {
  if (run_count_ == 0) return;
  write_line(run_start_s_, "in", io_port::kSystemControl, run_value_, run_count_);
  run_count_ = 0;
}

void TracingPorts::write_line(double seconds, const char* kind, std::uint16_t port,
                              std::uint8_t value, std::uint64_t count) {
  // Formatted on the stack: tracing must not allocate inside a paced sequence.
  char line[kTraceLineMaxChars];
  out_.write(line, static_cast<std::streamsize>(
                       format_trace_line(line, seconds, kind, port, value, count)));
}
