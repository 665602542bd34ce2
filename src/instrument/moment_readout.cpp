#include "instrument/moment_readout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "display/prompt_line.h"
#include "display/status_panel.h"
#include "instrument/moment_acquisition.h"
#include "instrument/pacer.h"
#include "instrument/port_map.h"
#include "numeric/number_text.h"
#include "numeric/vector_conversion.h"

namespace {
using acquisition::kPhasePoints;

// Drive cycles 1 to 256 are evaluated; the others only let the arm and the pick-up settle.
constexpr int kEvaluatedCycles = 256;
constexpr int kEvaluatedSamples = kEvaluatedCycles * kPhasePoints;  // 4096
constexpr double kSqrtEvaluatedCycles = 16;
// Above this amplitude the signal nears the converter's limit.
constexpr float kRangingAmplitude = 2000;
constexpr float kHighestAttenuation = 1000;
constexpr float kAttenuationStep = 10;
constexpr std::string_view kClippedAtHighestAttenuation =
    "Sinal saturado com 'ATTENUATOR' em 1000: medida mantida, M incerto.";
// The bell rings this often while the operator is asked to change the ATTENUATOR; the
// keyboard is looked at every kKeyLookS in between.
constexpr double kBellIntervalS = 0.5;
constexpr double kKeyLookS = 0.05;
// The converter's limits, codes 0 and 4095.
constexpr float kLowestSample = -2048;
constexpr float kHighestSample = 2047;

// In-phase and quadrature components of each evaluated cycle, index 1..256.
struct CycleComponents {
  std::array<float, kEvaluatedCycles + 1> u{};
  std::array<float, kEvaluatedCycles + 1> v{};
};

DriveCodes drive_codes(const RunState& s) {
  DriveCodes codes{};
  for (int i = 1; i <= kPhasePoints; ++i)
    codes[i - 1] =
        static_cast<std::uint8_t>(std::clamp(std::nearbyint(s.drive_table[i]), 0.0f, 255.0f));
  return codes;
}

// 12-bit offset code: the high 8 bits, then the low 4 bits in the upper half of a byte.
float sample_value(std::uint8_t high, std::uint8_t low) {
  return static_cast<float>(16 * high + low / 16 - io_port::kPickupAdcOffset);
}

// Synchronous detection of the fundamental over cycles 1 to 256, in single precision and
// in this order. Leaves the amplitude A in moment_raw; returns whether an evaluated sample
// sat at a limit of the converter, where a clipped signal stays whatever its amplitude.
bool demodulate(RunState& s, const std::vector<std::uint8_t>& raw, CycleComponents& c) {
  bool clipped = false;
  float total = 0;
  float u_sum = 0;
  float v_sum = 0;
  for (int r = 1; r <= kEvaluatedCycles; ++r) {
    float u = 0;
    float v = 0;
    for (int i = 1; i <= kPhasePoints; ++i) {
      const std::size_t at = acquisition::byte_index(r, i);
      const float x = sample_value(raw[at], raw[at + 1]);
      s.signal_samples[r][i] = x;
      clipped = clipped || x <= kLowestSample || x >= kHighestSample;
      total = static_cast<float>(static_cast<double>(total) + x);
      u = static_cast<float>(u + 2.0 * s.cosine_table[i] * x);
      v = static_cast<float>(v + 2.0 * s.sine_table[i] * x);
    }
    u = static_cast<float>(u / static_cast<double>(kPhasePoints));
    v = static_cast<float>(v / static_cast<double>(kPhasePoints));
    c.u[r] = u;
    c.v[r] = v;
    u_sum = static_cast<float>(static_cast<double>(u_sum) + u);
    v_sum = static_cast<float>(static_cast<double>(v_sum) + v);
  }
  s.signal_mean = static_cast<float>(total / static_cast<double>(kEvaluatedSamples));
  const float u_mean = static_cast<float>(u_sum / static_cast<double>(kEvaluatedCycles));
  const float v_mean = static_cast<float>(v_sum / static_cast<double>(kEvaluatedCycles));
  const Spherical mean = cartesian_to_spherical(v_mean, u_mean, 0);
  s.moment_phase = mean.azimuth;
  s.moment_raw = mean.radius;
  return clipped;
}

// Whether a key waits, or comes within the time given.
bool key_within(Context& ctx, double seconds) {
  const auto looks = static_cast<int>(std::lround(seconds / kKeyLookS));
  for (int look = 0; look < looks; ++look) {
    if (ctx.keyboard.key_waiting()) return true;
    ctx.clock.pause_s(kKeyLookS);
  }
  return ctx.keyboard.key_waiting();
}

// Tells the operator to turn the ATTENUATOR up by ten, rings the bell about twice a second
// until a key says it was done, and takes that key without examining it.
void raise_attenuation(Context& ctx) {
  RunState& s = ctx.state;
  s.attenuation = static_cast<float>(static_cast<double>(s.attenuation) * kAttenuationStep);
  show_prompt(ctx.screen,
              "Colocar 'ATTENUATOR' em " + standard_number_text(s.attenuation) + " " + "e <CR>.");
  do {
    ctx.clock.bell();
  } while (!key_within(ctx, kBellIntervalS));
  ctx.keyboard.wait_key(KeyWait::question);
  show_attenuation_row(ctx.screen, s.attenuation);
}
}  // namespace

void measure_moment(Context& ctx) {
  RunState& s = ctx.state;
  const DriveCodes drive = drive_codes(s);
  // The raw bytes of one acquisition live for this call only; sized once, before the
  // pacer starts, so nothing allocates while it runs.
  std::vector<std::uint8_t> raw(acquisition::kBytes);
  CycleComponents cycles;

  // A clipped acquisition is over range just as one above the ranging amplitude is.
  bool clipped = false;
  for (;;) {
    // An acquisition that lost a pacer period is taken again whole before it is evaluated.
    run_intact(ctx, "aquisicao de M", [&] { acquire_pickup(ctx, drive, raw); });
    clipped = demodulate(s, raw, cycles);
    const bool over_range = s.moment_raw > kRangingAmplitude || clipped;
    if (!(over_range && s.attenuation < kHighestAttenuation)) break;
    raise_attenuation(ctx);
  }
  s.moment_clipped = clipped ? 1 : 0;
  // At the highest attenuation nothing is left to raise: the point is kept, and the
  // operator told that its moment cannot be trusted.
  if (clipped) show_prompt(ctx.screen, kClippedAtHighestAttenuation);

  // Standard error of the amplitude from the spread of the per-cycle amplitudes.
  const float amplitude = s.moment_raw;
  float sq = 0;
  for (int r = 1; r <= kEvaluatedCycles; ++r) {
    const float cycle_amplitude = cartesian_to_spherical(cycles.v[r], cycles.u[r], 0).radius;
    const double deviation = static_cast<double>(amplitude) - cycle_amplitude;
    sq = static_cast<float>(sq + deviation * deviation);
  }
  s.moment_raw_error = static_cast<float>(std::sqrt(sq / static_cast<double>(kEvaluatedCycles)) /
                                          kSqrtEvaluatedCycles);

  // Projection onto the reference phase: A cos(moment_phase - reference_phase).
  s.moment_magnitude = amplitude;
  const Cartesian moment = spherical_to_cartesian(s.moment_phase, 0, amplitude);
  const Cartesian reference = spherical_to_cartesian(s.reference_phase, 0, 1);
  s.moment_raw = static_cast<float>(static_cast<double>(moment.x) * reference.x +
                                    static_cast<double>(moment.y) * reference.y +
                                    static_cast<double>(moment.z) * reference.z);
}
