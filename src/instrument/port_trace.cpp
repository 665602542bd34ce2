#include "instrument/port_trace.h"

#include <charconv>
#include <ostream>
#include <system_error>
#include <utility>

#include "instrument/port_map.h"

TracingPorts::TracingPorts(PortIo& inner, std::ostream& out, std::function<double()> now_s)
    : inner_(inner), out_(out), now_s_(std::move(now_s)) {
  kept_.reserve(sequence_bytes);
}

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
    write_pending_run();
    run_start_s_ = now_s_();
    run_value_ = value;
    run_count_ = 1;
    return value;
  }
  write_pending_run();
  write_line(now_s_(), "in", port, value, 1);
  write_out_unless_masked();
  return value;
}

void TracingPorts::write_port(std::uint16_t port, std::uint8_t value) {
  inner_.write_port(port, value);
  write_pending_run();
  write_line(now_s_(), "out", port, value, 1);
  write_out_unless_masked();
}

void TracingPorts::mask_interrupts() {
  inner_.mask_interrupts();
  write_pending_run();
  write_line(now_s_(), "cli", 0, 0, 1);
  masked_ = true;
}

void TracingPorts::unmask_interrupts() {
  inner_.unmask_interrupts();
  write_pending_run();
  write_line(now_s_(), "sti", 0, 0, 1);
  masked_ = false;
  write_out_unless_masked();
}

void TracingPorts::flush() {
  write_pending_run();
  out_.write(kept_.data(), static_cast<std::streamsize>(kept_.size()));
  kept_.clear();
  out_.flush();
}

void TracingPorts::write_out_unless_masked() {
  if (!masked_) flush();
}

void TracingPorts::write_pending_run() {
  if (run_count_ == 0) return;
  write_line(run_start_s_, "in", io_port::kSystemControl, run_value_, run_count_);
  run_count_ = 0;
}

void TracingPorts::write_line(double seconds, const char* kind, std::uint16_t port,
                              std::uint8_t value, std::uint64_t count) {
  // Formatted on the stack: tracing must not allocate inside a paced sequence. The line
  // has at most 24 + 35 characters; every write is bounded all the same.
  char line[96];
  char* const end = line + sizeof line;
  char* p = line;
  const auto put = [&](char c) {
    if (p != end) *p++ = c;
  };
  auto stamp = std::to_chars(p, end, seconds, std::chars_format::fixed, 6);
  if (stamp.ec != std::errc{}) stamp = std::to_chars(p, end, seconds);  // absurdly large
  p = stamp.ptr;
  put(' ');
  for (const char* k = kind; *k != '\0'; ++k) put(*k);
  put(' ');
  p = std::to_chars(p, end, port, 16).ptr;
  put(' ');
  p = std::to_chars(p, end, value, 16).ptr;
  if (count > 1) {
    put(' ');
    put('x');
    p = std::to_chars(p, end, count).ptr;
  }
  put('\n');
  kept_.append(line, static_cast<std::size_t>(p - line));
}
