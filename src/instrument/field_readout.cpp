#include "instrument/field_readout.h"
#include "instrument/port_io.h"

#include <cmath>
#include <cstdint>

#include "core/context.h"
#include "display/status_panel.h"
#include "instrument/pacer.h"
#include "instrument/port_map.h"

using namespace io_port;

namespace {
constexpr float kFieldPacerHz = 60;
// Twelve waits hold the converter's window open for eleven and a half pacer periods.
constexpr int kGateWindowWaits = 12;
constexpr double kSettlingPauseS = 0.3;
// Two successive readings agree when they differ by no more than one count.
constexpr double kAgreementCounts = 1;
}  // namespace

namespace {
struct FieldReading {
  float count = 0;
  float overflow = 0;
};

// One gated conversion, start_pacer to stop_pacer.
FieldReading convert_field(Context& ctx) {
  PortIo& ports = ctx.ports;
  PacerWatch& watch = ctx.state.pacer_watch;
  start_pacer(ctx, kFieldPacerHz, SequenceKind::field_reading);
  ports.write_port(kFieldConverterControl, kFieldIdle);
  ports.write_port(kFieldConverterControl, kFieldOpenWindow);
  // The converter counts over the window as it is actually open: its ends are timed.
  watch.window_opened(ctx.clock.monotonic_ns());
  for (int wait = 0; wait < kGateWindowWaits; ++wait) wait_pacer_period(ctx);
  ports.write_port(kFieldConverterControl, kFieldSelectStatus);
  watch.window_closed(ctx.clock.monotonic_ns());
  const std::uint8_t status = ports.read_port(kFieldConverterData);
  ports.write_port(kFieldConverterControl, kFieldSelectHigh);
  const std::uint8_t high = ports.read_port(kFieldConverterData);
  ports.write_port(kFieldConverterControl, kFieldSelectLow);
  const std::uint8_t low = ports.read_port(kFieldConverterData);
  ports.write_port(kFieldConverterControl, kFieldIdle);

  const int raw = high * 256 + low;
  FieldReading reading;
  // Sign and magnitude, the sign bit set for a positive field.
  reading.count = (raw & kFieldCountPositiveBit) != 0
                      ? static_cast<float>(raw & kFieldCountMagnitudeMask)
                      : static_cast<float>(-raw);
  reading.overflow = static_cast<float>(status & kFieldOverflowBit);
  stop_pacer(ctx);
  return reading;
}
}  // namespace

void read_field(Context& ctx) {
  // The converter counts over the window actually open: a window stretched by a lost
  // period reads high, so such a reading is taken again.
  FieldReading reading;
  run_intact(ctx, "leitura de H", [&] { reading = convert_field(ctx); });
  ctx.state.field_count = reading.count;
  ctx.state.field_overflow = reading.overflow;
}

void wait_field_stable(Context& ctx) {
  RunState& s = ctx.state;
  // The first reading is compared with 0, so a field within one count of zero settles
  // after a single reading and any other field needs two at least.
  float previous = 999;
  s.field_count = 0;
  bool have_reading = false;
  bool previous_overflowed = false;
  // The last two differences of successive readings without overflow (0 for none).
  double last_difference = 0, difference_before = 0;
  int differences = 0;
  while (std::fabs(static_cast<double>(previous) - s.field_count) > kAgreementCounts ||
         s.field_overflow != 0) {
    previous = s.field_count;
    previous_overflowed = s.field_overflow != 0;
    read_field(ctx);
    const double change = std::fabs(static_cast<double>(s.field_count) - previous);
    // A difference of two readings is noise plus what the field still moved; one beyond
    // full scale says nothing of either.
    if (have_reading && !previous_overflowed && s.field_overflow == 0) {
      difference_before = last_difference;
      last_difference = change;
      ++differences;
    }
    have_reading = true;
    show_field_settling_row(ctx.screen,
                            static_cast<float>(static_cast<double>(s.field_count) * s.field_scale),
                            static_cast<float>(change * s.field_scale));
    ctx.clock.pause_s(kSettlingPauseS);
  }
  // The scatter comes from the last two differences: the settling of the field has died
  // away by then (it moved no more than a count in the last), the noise has not. The
  // first difference carries most of the settling after a DAC load, so it counts only when
  // it is the only one. The difference of two readings scatters by the square root of 2
  // times one reading.
  double squares = last_difference * last_difference;
  int used = differences == 0 ? 0 : 1;
  if (differences >= 3) {
    squares += difference_before * difference_before;
    used = 2;
  }
  s.field_scatter = used == 0 ? 0 : static_cast<float>(std::sqrt(squares / (2.0 * used)));
}
