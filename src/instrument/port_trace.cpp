/*
 * Each access goes to the wrapped ports first and is recorded afterwards, so tracing never delays
 * the access itself. Lines gather in kept_, which write_out either empties into the stream or,
 * while hold_sequences_ and masked_ are both set, leaves to grow. Reads of the system control port
 * are counted as a run instead; any other access or mask change writes the pending run out before
 * its own line, which keeps the trace in order.
 */
#include "instrument/port_trace.h"

#include <ostream>
#include <utility>

#include "instrument/port_map.h"
#include "instrument/trace_line.h"

TracingPorts::TracingPorts(PortIo& inner, std::ostream& out, std::function<double()> now_s,
                           bool hold_sequences)
    : inner_(inner), out_(out), now_s_(std::move(now_s)), hold_sequences_(hold_sequences) {
  kept_.reserve(sequence_bytes);
}

TracingPorts::~TracingPorts() {
  flush();
}

std::uint8_t TracingPorts::read_port(std::uint16_t port) {
  const std::uint8_t value = inner_.read_port(port);
  if (port == io_port::kSystemControl) {
    // Five equal reads in a row take the clock once and end as one line with count 5; a changed
    // value closes the run and starts another.
    if (run_count_ != 0 && value == run_value_) {
      ++run_count_;
      return value;
    }
    write_pending_run();
    run_start_s_ = now_s_();
    run_value_ = value;
    run_count_ = 1;
    return value;
  }
  // Stamped at the access, before a pending run's line is formatted.
  const double at_s = now_s_();
  write_pending_run();
  write_line(at_s, "in", port, value, 1);
  write_out();
  return value;
}

void TracingPorts::write_port(std::uint16_t port, std::uint8_t value) {
  inner_.write_port(port, value);
  const double at_s = now_s_();
  write_pending_run();
  write_line(at_s, "out", port, value, 1);
  write_out();
}

void TracingPorts::mask_interrupts() {
  inner_.mask_interrupts();
  const double at_s = now_s_();
  write_pending_run();
  write_line(at_s, "cli", 0, 0, 1);
  masked_ = true;
}

void TracingPorts::unmask_interrupts() {
  inner_.unmask_interrupts();
  const double at_s = now_s_();
  write_pending_run();
  write_line(at_s, "sti", 0, 0, 1);
  // Cleared before write_out, which would otherwise go on holding back the sequence that has just
  // ended.
  masked_ = false;
  write_out();
}

void TracingPorts::flush() {
  write_pending_run();
  out_.write(kept_.data(), static_cast<std::streamsize>(kept_.size()));
  kept_.clear();
  out_.flush();
}

void TracingPorts::write_out() {
  if (hold_sequences_ && masked_) return;
  if (hold_sequences_) {
    flush();
    return;
  }
  out_.write(kept_.data(), static_cast<std::streamsize>(kept_.size()));
  kept_.clear();
}

void TracingPorts::write_pending_run() {
  if (run_count_ == 0) return;
  // Stamped with the time of the run's first read, not the time of writing.
  write_line(run_start_s_, "in", io_port::kSystemControl, run_value_, run_count_);
  run_count_ = 0;
}

void TracingPorts::write_line(double seconds, const char* kind, std::uint16_t port,
                              std::uint8_t value, std::uint64_t count) {
  // Formatted on the stack: tracing must not allocate inside a paced sequence.
  char line[kTraceLineMaxChars];
  kept_.append(line, format_trace_line(line, seconds, kind, port, value, count));
}
