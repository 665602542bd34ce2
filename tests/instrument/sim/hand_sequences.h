#pragma once
// The I/O card's access sequences written out by hand for the simulator's tests: the
// pacer, a serial DAC load, a field reading and a pick-up acquisition, access by access as
// the card expects them. The program's own sequences live in instrument/; these keep the
// simulator's tests independent of them.
#include <cstdint>
#include <vector>

#include "instrument/port_io.h"

namespace hand {

inline constexpr std::uint16_t divisor_60_hz = 19888;
inline constexpr std::uint16_t divisor_40_hz = 29832;
inline constexpr std::uint16_t divisor_800_hz = 1492;

void init_card(PortIo& ports);
void start_pacer(PortIo& ports, std::uint16_t divisor);
// Returns the number of reads of port 0x61 the wait took.
int wait_period(PortIo& ports);
void stop_pacer(PortIo& ports);

// A whole DAC load at 40 Hz: the 16 bits of code, then the load pulse with the select
// (0x13 fine, 0x43 main); a polarity pulse (0x21 or 0x11 to 0x306) first when given.
void load_dac(PortIo& ports, std::uint8_t load_select, std::uint16_t code,
              std::uint8_t polarity_pulse = 0);
void load_fine_dac(PortIo& ports, int count);
// The sign of count picks the polarity pulse; 0 gives none.
void load_main_dac(PortIo& ports, int count);

struct FieldReading {
  int count = 0;  // signed, from the sign-magnitude bits
  std::uint16_t raw = 0;
  std::uint8_t status = 0;
};
FieldReading read_field(PortIo& ports);

// One acquisition of `cycles` drive cycles of the 16-point waveform at 800 Hz: the samples,
// -2048..2047, in order.
std::vector<int> acquire(PortIo& ports, int cycles);

// Synchronous detection of the fundamental, as the program does it, over the cycles from
// first_cycle on (0-based): amplitude, phase (0..360 degrees) and mean.
struct Detection {
  double amplitude = 0;
  double phase_deg = 0;
  double mean = 0;
};
Detection detect(const std::vector<int>& samples, int first_cycle);

}  // namespace hand
