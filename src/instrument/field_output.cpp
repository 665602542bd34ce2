#include "instrument/field_output.h"
#include "instrument/port_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/context.h"
#include "display/status_panel.h"
#include "instrument/field_readout.h"
#include "instrument/pacer.h"
#include "instrument/port_map.h"

using namespace io_port;

namespace {
constexpr float kDacPacerHz = 40;
constexpr float kFineDacLimit = 32700;
constexpr float kMainDacLimit = 21000;
constexpr int kDacBits = 16;
// The fine DAC takes negative values in two's complement.
constexpr float kFineDacModulus = 65536;
// Counts of the fine DAC that make one zeroing step of field (10 mT at 3200 counts/mT).
constexpr double kZeroingStepCounts = 32000;
// Fraction of the residual field the fine DAC corrects on each pass.
constexpr double kFineCorrection = -0.7;
// A load that lost a pacer period is shifted and loaded again, the polarity pulse with it.
constexpr const char* kDacLoadName = "carga do DAC";

// A value outside the DAC's range loads the nearest end of it. A value that is not a
// number (a calibration gone wrong) loads 0: the magnet is never driven by garbage.
float clamp_to_range(float value, float limit) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, -limit, limit);
}

// Shifts the 16-bit code out MSB first, then pulses the load select. The data line is
// presented for one period, then the clock rises for one period.
void shift_out_and_load(Context& ctx, unsigned code, std::uint8_t load_select) {
  PortIo& ports = ctx.ports;
  constexpr std::uint8_t kData0 = kSerialIdle;
  constexpr std::uint8_t kClock0 = kSerialIdle | kSerialClockBit;
  constexpr std::uint8_t kData1 = kSerialIdle | kSerialDataBit;
  constexpr std::uint8_t kClock1 = kSerialIdle | kSerialDataBit | kSerialClockBit;
  for (unsigned mask = 1u << (kDacBits - 1); mask != 0; mask >>= 1) {
    const bool one = (code & mask) != 0;
    ports.write_port(kSerialDac, one ? kData1 : kData0);
    wait_pacer_period(ctx);
    ports.write_port(kSerialDac, one ? kClock1 : kClock0);
    wait_pacer_period(ctx);
    ports.write_port(kSerialDac, one ? kData1 : kData0);
  }
  ports.write_port(kConverterControl, load_select);
  wait_pacer_period(ctx);
  ports.write_port(kSerialDac, kSerialIdle);
  wait_pacer_period(ctx);
  ports.write_port(kSerialDac, kClock0);
  wait_pacer_period(ctx);
  ports.write_port(kSerialDac, kSerialIdle);
  ports.write_port(kConverterControl, kConverterIdle);
}

unsigned dac_code(float magnitude) {
  return static_cast<unsigned>(std::nearbyint(std::fabs(magnitude)));
}

int sign(double x) {
  return (x > 0) - (x < 0);
}

// The main-DAC model's count for a field in mT.
double main_dac_model(const RunState& s, double field_mt) {
  return field_mt * s.main_dac_linear + field_mt * field_mt * s.main_dac_quadratic;
}

float field_mt(const RunState& s) {
  return static_cast<float>(static_cast<double>(s.field_count) * s.field_scale);
}

void show_settling(Context& ctx, float previous_count) {
  const RunState& s = ctx.state;
  const double change = std::fabs(static_cast<double>(s.field_count) - previous_count);
  show_field_settling_row(ctx.screen, field_mt(s), static_cast<float>(change * s.field_scale));
}

float fine_correction(const RunState& s) {
  return static_cast<float>(
      std::floor(kFineCorrection * s.field_count * s.field_scale * s.fine_dac_per_mt));
}
}  // namespace

void write_fine_dac(Context& ctx, float value) {
  float clamped = clamp_to_range(value, kFineDacLimit);
  if (clamped < 0) clamped += kFineDacModulus;
  // -0.4 becomes 65535.6 and rounds to 65536: its 16 bits are 0, as they should be.
  const unsigned code = dac_code(clamped);
  run_intact(ctx, kDacLoadName, [&] {
    start_pacer(ctx, kDacPacerHz, SequenceKind::dac_load);
    shift_out_and_load(ctx, code, kFineDacLoad);
    stop_pacer(ctx);
  });
  ctx.state.fine_dac_loaded = static_cast<float>(code & 0xFFFFu);
}

void write_main_dac(Context& ctx, float value) {
  const float clamped = clamp_to_range(value, kMainDacLimit);
  const unsigned code = dac_code(clamped);
  PortIo& ports = ctx.ports;
  run_intact(ctx, kDacLoadName, [&] {
    start_pacer(ctx, kDacPacerHz, SequenceKind::dac_load);
    if (clamped != 0) {
      // The polarity relay is set by a one-period pulse before every non-zero load.
      ports.write_port(kSerialDac, static_cast<std::uint8_t>(kSerialIdle |
                                                             (clamped > 0 ? kPolarityPositiveBit
                                                                          : kPolarityNegativeBit)));
      wait_pacer_period(ctx);
      ports.write_port(kSerialDac, kSerialIdle);
    }
    shift_out_and_load(ctx, code, kMainDacLoad);
    stop_pacer(ctx);
  });
  ctx.state.main_dac_loaded = static_cast<float>(code);
  if (clamped != 0) ctx.state.main_polarity = clamped > 0 ? 1.0f : -1.0f;
}

void zero_field(Context& ctx) {
  RunState& s = ctx.state;
  const float step = static_cast<float>(kZeroingStepCounts / s.fine_dac_per_mt);

  write_fine_dac(ctx, 0);
  read_field(ctx);
  s.field_mean = field_mt(s);
  // From far away, first jump the main DAC to three steps on the present field's side.
  if (std::fabs(s.field_mean) > 3.0 * step) {
    const double near_field = 3.0 * step;
    write_main_dac(
        ctx, static_cast<float>(sign(s.field_mean) * std::floor(main_dac_model(s, near_field))));
  }
  wait_field_stable(ctx);
  s.field_mean = field_mt(s);

  // Walk the main DAC toward zero in half-steps, a single reading after each; past zero
  // the target turns back and alternates around it.
  float target = s.field_mean;
  while (std::fabs(s.field_mean) > step) {
    const float previous = s.field_count;
    target = static_cast<float>(target - sign(target) * 0.5 * step);
    write_main_dac(ctx, static_cast<float>(std::floor(main_dac_model(s, target))));
    read_field(ctx);
    show_settling(ctx, previous);
    s.field_mean = field_mt(s);
  }
  wait_field_stable(ctx);

  // Null the rest with the fine DAC, 70 % of the residual on each pass; a value that
  // reaches the end of the range is not loaded.
  float fine = fine_correction(s);
  while (std::fabs(s.field_count) > 1 && std::fabs(fine) < kFineDacLimit) {
    write_fine_dac(ctx, fine);
    wait_field_stable(ctx);
    fine = static_cast<float>(static_cast<double>(fine) + fine_correction(s));
  }
}
