#include "instrument/sim/vibrator.h"

#include <cmath>
#include <complex>
#include <numbers>

Vibrator::Vibrator(double arm_lag_ms) : arm_lag_ns_(arm_lag_ms * 1e6) {}

void Vibrator::set_drive_code(std::int64_t now_ns, std::uint8_t code) {
  position_at_code_ = position_after(now_ns - code_ns_, between_codes_);
  code_ns_ = now_ns;
  code_ = code;
}

double Vibrator::position_codes(std::int64_t now_ns) const {
  return position_after(now_ns - code_ns_, to_readings_);
}

double Vibrator::decay(std::int64_t since_ns, Decays& decays) const {
  for (const Decay& d : decays.known) {
    if (d.since_ns == since_ns) return d.factor;
  }
  Decay& d = decays.known[decays.next];
  decays.next = (decays.next + 1) % decays.known.size();
  d.since_ns = since_ns;
  d.factor = std::exp(-static_cast<double>(since_ns) / arm_lag_ns_);
  return d.factor;
}

// Read at the end of each point, the lag is the recursion x(n) = a x(n-1) + (1 - a) c(n)
// with a = exp(-period / lag); at the fundamental its gain is |(1 - a) / (1 - a e^(-jw))|.
double Vibrator::fundamental_gain(double point_period_ns, int points_per_cycle) const {
  const double a = std::exp(-point_period_ns / arm_lag_ns_);
  const double step_rad = 2 * std::numbers::pi / points_per_cycle;
  return std::abs((1 - a) / (1.0 - a * std::polar(1.0, -step_rad)));
}
