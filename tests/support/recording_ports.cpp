/*
 * Answers port reads from in-memory state and appends each access to one log, which writes_to and
 * count filter afterwards. Interrupt masking goes into the same log, so a test can check its order
 * against the port accesses around it.
 */
#include "support/recording_ports.h"

#include <algorithm>

namespace {
constexpr std::uint16_t kSystemControlPort = 0x61;
constexpr std::uint8_t kTimerOutputBit = 0x20;
}  // namespace

std::uint8_t RecordingPorts::read_port(std::uint16_t port) {
  std::uint8_t value = 0;
  if (auto it = queued_.find(port); it != queued_.end() && !it->second.empty()) {
    value = it->second.front();
    it->second.pop_front();
  } else if (port == kSystemControlPort && !defaults_.contains(port)) {
    // Flipped before it is returned: from the initial 0 the reads give 0x20, 0x00, 0x20. Queued
    // values do not disturb this state.
    timer_port_value_ ^= kTimerOutputBit;
    value = timer_port_value_;
  } else if (auto d = defaults_.find(port); d != defaults_.end()) {
    value = d->second;
  }
  accesses.push_back({PortAccess::in, port, value});
  return value;
}

void RecordingPorts::write_port(std::uint16_t port, std::uint8_t value) {
  accesses.push_back({PortAccess::out, port, value});
}

void RecordingPorts::mask_interrupts() {
  interrupts_masked = true;
  accesses.push_back({PortAccess::cli, 0, 0});
}

void RecordingPorts::unmask_interrupts() {
  interrupts_masked = false;
  accesses.push_back({PortAccess::sti, 0, 0});
}

void RecordingPorts::queue_reads(std::uint16_t port, std::vector<std::uint8_t> values) {
  auto& q = queued_[port];
  // Appended, so a second call extends the script instead of replacing it.
  q.insert(q.end(), values.begin(), values.end());
}

void RecordingPorts::set_default_read(std::uint16_t port, std::uint8_t value) {
  defaults_[port] = value;
}

std::vector<std::uint8_t> RecordingPorts::writes_to(std::uint16_t port) const {
  std::vector<std::uint8_t> out;
  for (const auto& a : accesses)
    if (a.kind == PortAccess::out && a.port == port) out.push_back(a.value);
  return out;
}

int RecordingPorts::count(PortAccess::Kind kind, std::uint16_t port) const {
  return static_cast<int>(std::count_if(accesses.begin(), accesses.end(), [&](const auto& a) {
    // Masking and unmasking are logged with port 0, so the port argument is ignored for them.
    return a.kind == kind && (kind == PortAccess::cli || kind == PortAccess::sti || a.port == port);
  }));
}
