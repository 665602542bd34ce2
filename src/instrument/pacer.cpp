#include "instrument/pacer.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "display/prompt_line.h"
#include "instrument/pacer_wait.h"
#include "instrument/port_io.h"
#include "instrument/port_map.h"

using namespace io_port;

namespace {
// The timer's input clock: the divisor's periods last divisor / 1193182 s, whatever
// constant the divisor was computed from.
constexpr double kTimerInputHz = 1193182.0;
// The watch's period is this much longer than the nominal one: a timer crystal that runs
// slow by up to this much cannot make the watch's idea of the edges run ahead of them.
constexpr double kCrystalTolerance = 2e-4;
}  // namespace

std::int64_t timer_period_ns(std::uint16_t divisor) {
  return std::llround(divisor / kTimerInputHz * 1e9);
}

std::int64_t watch_period_ns(std::uint16_t divisor) {
  return std::llround(divisor / kTimerInputHz * 1e9 * (1 + kCrystalTolerance));
}

void init_io_card(PortIo& ports) {
  ports.write_port(kPpi1Control, kPpi1Mode);
  ports.write_port(kPpi2Control, kPpi2Mode);
}

void start_pacer(Context& ctx, float frequency_hz, SequenceKind kind) {
  PortIo& ports = ctx.ports;
  // Nearest integer, halves to even; the divisor is written as a 16-bit count.
  const auto divisor = static_cast<std::uint16_t>(std::nearbyint(kTimerClockHz / frequency_hz));
  ports.mask_interrupts();
  ports.write_port(kTimerMode, kTimerChannel2SquareWave);
  ports.write_port(kTimerChannel2, static_cast<std::uint8_t>(divisor % 256));
  ports.write_port(kTimerChannel2, static_cast<std::uint8_t>(divisor / 256));
  const std::uint8_t control = ports.read_port(kSystemControl);
  // Taken before the gate opens: were the program held up after the write, a clock read
  // after it would put the first fall late and let a period lost then pass unseen.
  const std::int64_t gate_ns = ctx.clock.monotonic_ns();
  ports.write_port(kSystemControl, static_cast<std::uint8_t>(control | kTimer2GateBit));
  ctx.state.pacer_watch.enforce_budgets(!ctx.clock.faster_than_instrument());
  ctx.state.pacer_watch.sequence_started(gate_ns, watch_period_ns(divisor), kind);
}

void wait_pacer_period(Context& ctx) {
  PortIo& ports = ctx.ports;
  wait_for_pacer_fall(ctx.state.pacer_watch, ctx.clock, [&ports] {
    return (ports.read_port(kSystemControl) & kTimer2OutputBit) != 0;
  });
}

void stop_pacer(Context& ctx) {
  ctx.state.pacer_watch.sequence_ended(ctx.clock.monotonic_ns());
  PortIo& ports = ctx.ports;
  const std::uint8_t control = ports.read_port(kSystemControl);
  ports.write_port(kSystemControl,
                   static_cast<std::uint8_t>(control & ~(kTimer2GateBit | kSpeakerDataBit)));
  ports.unmask_interrupts();
  if (ctx.sequence_ended) ctx.sequence_ended();
}

void report_lost_periods(Context& ctx, const char* what) {
  show_prompt(ctx.screen, std::string("Perda de periodos do relogio: ") + what + " falhou " +
                              std::to_string(kMaxSequenceRepeats + 1) + " vezes. Repetir: <CR>.");
  ctx.keyboard.wait_key(KeyWait::lost_periods);
}
