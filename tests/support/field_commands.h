#pragma once
// Reads the field commands back from the port writes, as the magnet supply sees them: the
// 16 bits of a serial DAC load are shifted in on each rise of the clock line and taken by
// the load select (0x13 fine, 0x43 main); the main DAC's sign is the last polarity pulse.
// Every field reading ends with the status select (9 on 0x304). applied_steps() turns the
// commands of a cycle into the fields it applied.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/port_io.h"

struct FieldCommand {
  enum Kind { fine, main, reading } kind;
  int value = 0;  // signed DAC value; 0 for a reading
};

class FieldCommandDecoder {
 public:
  void write(std::uint16_t port, std::uint8_t value) {
    if (port == kSerialDac) {
      if (value & kPolarityPositive) polarity_ = +1;
      if (value & kPolarityNegative) polarity_ = -1;
      const bool clock = (value & kClock) != 0;
      if (clock && !clock_) shift_ = ((shift_ << 1) | ((value & kData) ? 1u : 0u)) & 0xFFFFu;
      clock_ = clock;
    } else if (port == kLoadSelect && value == kFineLoad) {
      fine_value = static_cast<std::int16_t>(shift_);
      commands.push_back({FieldCommand::fine, fine_value});
    } else if (port == kLoadSelect && value == kMainLoad) {
      main_value = polarity_ * static_cast<int>(shift_);
      commands.push_back({FieldCommand::main, main_value});
    } else if (port == kFieldControl && value == kStatusSelect) {
      commands.push_back({FieldCommand::reading, 0});
    }
  }

  std::vector<FieldCommand> commands;
  int fine_value = 0;  // last loaded
  int main_value = 0;

 private:
  static constexpr std::uint16_t kFieldControl = 0x304;
  static constexpr std::uint16_t kLoadSelect = 0x305;
  static constexpr std::uint16_t kSerialDac = 0x306;
  static constexpr std::uint8_t kStatusSelect = 9;
  static constexpr std::uint8_t kFineLoad = 0x13;
  static constexpr std::uint8_t kMainLoad = 0x43;
  static constexpr std::uint8_t kData = 0x04;
  static constexpr std::uint8_t kClock = 0x08;
  static constexpr std::uint8_t kPolarityNegative = 0x10;
  static constexpr std::uint8_t kPolarityPositive = 0x20;
  unsigned shift_ = 0;
  bool clock_ = false;
  int polarity_ = +1;
};

// Passes every access on and decodes the field commands on the way.
class FieldCommandPorts : public PortIo {
 public:
  explicit FieldCommandPorts(PortIo& inner) : inner_(inner) {}
  std::uint8_t read_port(std::uint16_t port) override { return inner_.read_port(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    decoder.write(port, value);
    inner_.write_port(port, value);
  }
  void mask_interrupts() override { inner_.mask_interrupts(); }
  void unmask_interrupts() override { inner_.unmask_interrupts(); }

  FieldCommandDecoder decoder;

 private:
  PortIo& inner_;
};

// The fields a cycle applied, in order: a step is a fine load of 0 followed at once by a
// main load, written as the signed field in mT of the main count ("+500", "-300"); a call
// of zero_field is a fine load of 0 followed by a reading ("0"); both DACs loaded with 0 is
// "off". The commands inside zero_field after its first reading are not steps.
inline std::vector<std::string> applied_steps(const std::vector<FieldCommand>& commands,
                                              double main_counts_per_mt) {
  std::vector<std::string> steps;
  for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
    const FieldCommand& first = commands[i];
    const FieldCommand& next = commands[i + 1];
    if (first.kind != FieldCommand::fine || first.value != 0) continue;
    if (next.kind == FieldCommand::reading) {
      steps.push_back("0");
    } else if (next.kind == FieldCommand::main && next.value == 0) {
      steps.push_back("off");
      ++i;
    } else if (next.kind == FieldCommand::main) {
      const long field = std::lround(next.value / main_counts_per_mt);
      steps.push_back((field > 0 ? "+" : "") + std::to_string(field));
      ++i;
    }
  }
  return steps;
}
