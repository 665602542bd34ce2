/*
 * Runs the card's port sequences through PortIo and works out the signal in the samples they give.
 * A DAC load, a field reading and an acquisition are each bracketed by start_pacer and stop_pacer,
 * so interrupts stay masked throughout and wait_period, polling port 0x61, sets the rhythm. No
 * state is kept here between calls. The samples from acquire go to detect, which touches no port.
 */
#include "hand_sequences.h"

#include <cmath>
#include <numbers>

namespace hand {

void init_card(PortIo& ports) {
  ports.write_port(0x303, 0x92);
  ports.write_port(0x307, 0x80);
}

void start_pacer(PortIo& ports, std::uint16_t divisor) {
  ports.mask_interrupts();
  // 0xB6 sets timer channel 2 to a square wave and announces the count low byte first: 1492 goes
  // out as 0xD4, then 0x05. The gate bit in 0x61 comes last, once the count is whole.
  ports.write_port(0x43, 0xB6);
  ports.write_port(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
  ports.write_port(0x42, static_cast<std::uint8_t>(divisor >> 8));
  ports.write_port(0x61, static_cast<std::uint8_t>(ports.read_port(0x61) | 0x01));
}

// Returns just after a fall of the output. Waiting for high first keeps a call made during the low
// half from returning at once on a fall already past.
int wait_period(PortIo& ports) {
  int reads = 0;
  do {
    ++reads;
  } while ((ports.read_port(0x61) & 0x20) == 0);
  do {
    ++reads;
  } while ((ports.read_port(0x61) & 0x20) != 0);
  return reads;
}

void stop_pacer(PortIo& ports) {
  ports.write_port(0x61, static_cast<std::uint8_t>(ports.read_port(0x61) & ~0x03));
  ports.unmask_interrupts();
}

void load_dac(PortIo& ports, std::uint8_t load_select, std::uint16_t code,
              std::uint8_t polarity_pulse) {
  start_pacer(ports, divisor_40_hz);
  if (polarity_pulse != 0) {
    ports.write_port(0x306, polarity_pulse);
    wait_period(ports);
    ports.write_port(0x306, 1);
  }
  // Most significant bit first: bit 2 holds the data steady while bit 3 goes up and down again.
  for (unsigned mask = 0x8000; mask != 0; mask >>= 1) {
    const std::uint8_t data = (code & mask) ? 4 : 0;
    ports.write_port(0x306, static_cast<std::uint8_t>(1 | data));
    wait_period(ports);
    ports.write_port(0x306, static_cast<std::uint8_t>(9 | data));
    wait_period(ports);
    ports.write_port(0x306, static_cast<std::uint8_t>(1 | data));
  }
  ports.write_port(0x305, load_select);
  wait_period(ports);
  ports.write_port(0x306, 1);
  wait_period(ports);
  ports.write_port(0x306, 9);
  wait_period(ports);
  ports.write_port(0x306, 1);
  ports.write_port(0x305, 3);
  stop_pacer(ports);
}

void load_fine_dac(PortIo& ports, int count) {
  // Negative counts go out in two's complement: -3200 becomes 62336.
  load_dac(ports, 0x13, static_cast<std::uint16_t>(count < 0 ? count + 65536 : count));
}

void load_main_dac(PortIo& ports, int count) {
  // The code carries only the magnitude: -5000 loads 5000 after pulse 0x11.
  const std::uint8_t pulse = count > 0 ? 0x21 : (count < 0 ? 0x11 : 0);
  load_dac(ports, 0x43, static_cast<std::uint16_t>(std::abs(count)), pulse);
}

FieldReading read_field(PortIo& ports) {
  FieldReading reading;
  start_pacer(ports, divisor_60_hz);
  ports.write_port(0x304, 2);
  ports.write_port(0x304, 3);
  for (int i = 0; i < 12; ++i) wait_period(ports);
  // The select written to 0x304 picks what 0x300 gives next: status after 9, high byte after 1,
  // low byte after 3.
  ports.write_port(0x304, 9);
  reading.status = ports.read_port(0x300);
  ports.write_port(0x304, 1);
  const std::uint8_t high = ports.read_port(0x300);
  ports.write_port(0x304, 3);
  const std::uint8_t low = ports.read_port(0x300);
  ports.write_port(0x304, 2);
  stop_pacer(ports);
  reading.raw = static_cast<std::uint16_t>(high * 256 + low);
  // A set top bit means positive: 0x8005 gives 5, 0x0005 gives -5.
  reading.count = (reading.raw & 0x8000) ? (reading.raw & 0x7FFF) : -(reading.raw & 0x7FFF);
  return reading;
}

std::vector<int> acquire(PortIo& ports, int cycles) {
  static constexpr std::uint8_t drive[16] = {9,   35,  74,  120, 166, 205, 231, 240,
                                             231, 205, 166, 120, 74,  35,  9,   0};
  std::vector<int> samples;
  samples.reserve(static_cast<std::size_t>(cycles) * 16);
  start_pacer(ports, divisor_800_hz);
  for (int r = 0; r < cycles; ++r) {
    for (int i = 0; i < 16; ++i) {
      ports.write_port(0x302, drive[i]);
      ports.write_port(0x305, 2);
      ports.write_port(0x305, 0);
      wait_period(ports);
      ports.write_port(0x305, 2);
      const std::uint8_t high = ports.read_port(0x301);
      ports.write_port(0x305, 3);
      const std::uint8_t low = ports.read_port(0x301);
      // Twelve bits, offset by half the range: bytes 0xFF and 0xF0 give 4095 - 2048 = 2047.
      samples.push_back(16 * high + low / 16 - 2048);
    }
  }
  stop_pacer(ports);
  return samples;
}

Detection detect(const std::vector<int>& samples, int first_cycle) {
  const int cycles = static_cast<int>(samples.size() / 16);
  double u = 0;
  double v = 0;
  double total = 0;
  for (int r = first_cycle; r < cycles; ++r) {
    for (int i = 0; i < 16; ++i) {
      const double angle = i * std::numbers::pi / 8;
      const double x = samples[static_cast<std::size_t>(r * 16 + i)];
      u += 2 * std::cos(angle) * x / 16;
      v += 2 * std::sin(angle) * x / 16;
      total += x;
    }
  }
  // Must not be zero, so first_cycle has to lie below the number of whole cycles.
  const int used = cycles - first_cycle;
  u /= used;
  v /= used;
  Detection d;
  d.amplitude = std::hypot(u, v);
  // Phase is relative to a sine: a pure sine gives 0, a cosine 90.
  d.phase_deg = std::fmod(std::atan2(u, v) * 180 / std::numbers::pi + 360, 360);
  d.mean = total / (used * 16);
  return d;
}

}  // namespace hand
