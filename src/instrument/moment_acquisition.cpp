#include "instrument/moment_acquisition.h"

#include <cassert>

#include "instrument/pacer.h"
#include "instrument/port_io.h"
#include "instrument/port_map.h"

using namespace io_port;

void acquire_pickup(Context& ctx, const DriveCodes& drive, std::span<std::uint8_t> raw) {
  assert(raw.size() == acquisition::kBytes);
  PortIo& ports = ctx.ports;
  std::uint8_t* next = raw.data();
  start_pacer(ctx, acquisition::kPacerHz, SequenceKind::acquisition);
  for (int cycle = acquisition::kFirstCycle; cycle <= acquisition::kLastCycle; ++cycle) {
    for (const std::uint8_t code : drive) {
      ports.write_port(kVibratorDrive, code);
      // The control line falls at the start of the point and rises at the end of its
      // period, before the two bytes are read.
      ports.write_port(kConverterControl, kAdcSelectHigh);
      ports.write_port(kConverterControl, kAdcStart);
      wait_pacer_period(ctx);
      ports.write_port(kConverterControl, kAdcSelectHigh);
      *next++ = ports.read_port(kPickupAdcData);
      ports.write_port(kConverterControl, kAdcSelectLow);
      *next++ = ports.read_port(kPickupAdcData);
    }
  }
  stop_pacer(ctx);
}
