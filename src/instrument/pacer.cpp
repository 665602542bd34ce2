#include "instrument/pacer.h"

#include <cmath>
#include <cstdint>

#include "instrument/port_io.h"
#include "instrument/port_map.h"

using namespace io_port;

void init_io_card(PortIo& ports) {
  ports.write_port(kPpi1Control, kPpi1Mode);
  ports.write_port(kPpi2Control, kPpi2Mode);
}

void start_pacer(PortIo& ports, float frequency_hz) {
  // Nearest integer, halves to even; the divisor is written as a 16-bit count.
  const auto divisor = static_cast<std::uint16_t>(std::nearbyint(kTimerClockHz / frequency_hz));
  ports.mask_interrupts();
  ports.write_port(kTimerMode, kTimerChannel2SquareWave);
  ports.write_port(kTimerChannel2, static_cast<std::uint8_t>(divisor % 256));
  ports.write_port(kTimerChannel2, static_cast<std::uint8_t>(divisor / 256));
  const std::uint8_t control = ports.read_port(kSystemControl);
  ports.write_port(kSystemControl, static_cast<std::uint8_t>(control | kTimer2GateBit));
}

void wait_pacer_period(PortIo& ports) {
  // Wait for the rise first, so a wait entered while the output is low never returns on
  // the level alone.
  while ((ports.read_port(kSystemControl) & kTimer2OutputBit) == 0) {
  }
  while ((ports.read_port(kSystemControl) & kTimer2OutputBit) != 0) {
  }
}

void stop_pacer(PortIo& ports) {
  const std::uint8_t control = ports.read_port(kSystemControl);
  ports.write_port(kSystemControl,
                   static_cast<std::uint8_t>(control & ~(kTimer2GateBit | kSpeakerDataBit)));
  ports.unmask_interrupts();
}
