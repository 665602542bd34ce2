/*
 * Encodes converter counts into the bytes a RecordingPorts hands out on 0x300 and 0x301, and
 * condenses recorded accesses into strings a test can compare. The two decoders read the same
 * access list independently: protocol_steps keeps its order and folds timer polling, while
 * converter_sequences cuts it at cli and sti and passes DAC stretches to dac_load_text.
 */
#include "port_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr std::uint16_t kTimerPort = 0x61;
constexpr std::uint8_t kTimerOutput = 0x20;

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

std::string access_text(const PortAccess& a) {
  switch (a.kind) {
    case PortAccess::cli:
      return "cli";
    case PortAccess::sti:
      return "sti";
    case PortAccess::in:
      return "in " + hex(a.port) + " " + hex(a.value);
    case PortAccess::out:
      return "out " + hex(a.port) + " " + hex(a.value);
  }
  return {};
}

// Zero gets no sign, and a negative number brings its own from to_string.
std::string signed_text(long value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

// The DAC code shifted out in one sequence: the data bit at every rise of the clock before
// the load select.
std::string dac_load_text(const std::vector<PortAccess>& seq, std::uint8_t select) {
  long code = 0;
  int polarity = 0;
  for (const PortAccess& a : seq) {
    if (a.kind != PortAccess::out) continue;
    if (a.port == 0x305 && a.value == select) break;
    if (a.port != 0x306) continue;
    if (a.value == 0x21) polarity = 1;
    if (a.value == 0x11) polarity = -1;
    // Bits arrive most significant first: writes of 0x0C, 0x04, 0x08, 0x0C shift in 1, nothing, 0,
    // 1, so code ends at 5. The polarity values 0x21 and 0x11 have bit 3 clear and shift nothing.
    if ((a.value & 0x08) != 0) code = code * 2 + ((a.value & 0x04) != 0 ? 1 : 0);
  }
  // The fine code is 16-bit two's complement: 0xA89D is 43165, and 43165 - 65536 gives -22371.
  if (select == 0x13) return "fine " + signed_text(code >= 0x8000 ? code - 0x10000 : code);
  // The main code is a plain magnitude; with no polarity write the factor stays 0, and so does the
  // result.
  return "main " + signed_text(polarity * code);
}
}  // namespace

void queue_field_reading(RecordingPorts& ports, int count, bool overflow) {
  // 548 becomes 0x8224 and -548 becomes 0x0224; zero counts as positive, 0x8000. The magnitude
  // must stay within 32767, or it runs into the sign bit.
  const unsigned raw =
      count >= 0 ? 0x8000u | static_cast<unsigned>(count) : static_cast<unsigned>(-count);
  ports.queue_reads(0x300,
                    {static_cast<std::uint8_t>(overflow ? 0xC5 : 0x45),
                     static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw & 0xFF)});
}

void queue_field_readings(RecordingPorts& ports, const std::vector<int>& counts) {
  for (int count : counts) queue_field_reading(ports, count);
}

void queue_pickup(RecordingPorts& ports, const std::function<double(int, int)>& signal) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(273 * 16 * 2);
  for (int cycle = -8; cycle <= 264; ++cycle) {
    for (int point = 1; point <= 16; ++point) {
      // Offset binary with zero at 2048: a signal of 100 gives 2148 = 0x864, sent as 0x86 and then
      // 4 in the upper half of the second byte.
      const long code = std::clamp(std::lround(signal(cycle, point)) + 2048, 0L, 4095L);
      bytes.push_back(static_cast<std::uint8_t>(code >> 4));
      bytes.push_back(static_cast<std::uint8_t>(((code & 0x0F) << 4) | ((cycle + point) & 0x0F)));
    }
  }
  ports.queue_reads(0x301, bytes);
}

std::function<double(int, int)> sinusoid(double amplitude, double theta_deg, double offset) {
  // The arguments are captured by value, so the function outlives this call. With theta 90 the
  // maximum falls on point 5.
  return [=](int, int point) {
    constexpr double kDeg = 3.14159265358979323846 / 180;
    return offset + amplitude * std::cos(((point - 1) * 22.5 - theta_deg) * kDeg);
  };
}

std::vector<std::string> protocol_steps(const std::vector<PortAccess>& accesses) {
  std::vector<std::string> steps;
  for (std::size_t k = 0; k < accesses.size(); ++k) {
    const PortAccess& a = accesses[k];
    if (a.kind != PortAccess::in || a.port != kTimerPort) {
      steps.push_back(access_text(a));
      continue;
    }
    const bool read_modify_write = k + 1 < accesses.size() &&
                                   accesses[k + 1].kind == PortAccess::out &&
                                   accesses[k + 1].port == kTimerPort;
    if (read_modify_write) {
      steps.push_back("in 61");
      continue;
    }
    // A run of polling reads: one wait per fall of the timer output within it.
    std::size_t end = k;
    // The run stops short of a read that a write to 0x61 follows, leaving that read to become its
    // own "in 61" step.
    while (end + 1 < accesses.size() && accesses[end + 1].kind == PortAccess::in &&
           accesses[end + 1].port == kTimerPort &&
           !(end + 2 < accesses.size() && accesses[end + 2].kind == PortAccess::out &&
             accesses[end + 2].port == kTimerPort))
      ++end;
    // Reads of 20, 20, 0, 20, 0 give two waits; a run of one read gives none.
    for (std::size_t j = k + 1; j <= end; ++j)
      if ((accesses[j - 1].value & kTimerOutput) != 0 && (accesses[j].value & kTimerOutput) == 0)
        steps.push_back("wait");
    k = end;
  }
  return steps;
}

std::vector<std::string> converter_sequences(const std::vector<PortAccess>& accesses) {
  std::vector<std::string> result;
  std::vector<PortAccess> seq;
  bool masked = false;
  for (const PortAccess& a : accesses) {
    if (a.kind == PortAccess::cli) {
      masked = true;
      // A second cli before the sti starts the stretch afresh. A stretch still open when the list
      // ends yields nothing.
      seq.clear();
      continue;
    }
    if (a.kind == PortAccess::sti && masked) {
      masked = false;
      const auto wrote = [&](std::uint16_t port, int value = -1) {
        return std::any_of(seq.begin(), seq.end(), [&](const PortAccess& s) {
          return s.kind == PortAccess::out && s.port == port && (value < 0 || s.value == value);
        });
      };
      // The first match names the stretch, so the order of these tests matters when it writes to
      // several of the ports.
      if (wrote(0x302))
        result.push_back("moment");
      else if (wrote(0x304))
        result.push_back("field");
      else if (wrote(0x305, 0x13))
        result.push_back(dac_load_text(seq, 0x13));
      else if (wrote(0x305, 0x43))
        result.push_back(dac_load_text(seq, 0x43));
      else
        result.push_back("unknown");
      continue;
    }
    if (masked) seq.push_back(a);
  }
  return result;
}

int wait_count(const std::vector<std::string>& steps) {
  return static_cast<int>(std::count(steps.begin(), steps.end(), "wait"));
}
