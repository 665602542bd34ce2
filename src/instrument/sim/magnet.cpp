#include "instrument/sim/magnet.h"

#include <algorithm>
#include <cmath>

namespace {
// After this many time constants the field is its settled value to double precision.
constexpr std::int64_t settled_after_time_constants = 40;

// Nearly square: the poles keep their remanence through small excursions and reverse it
// when the coil's field passes the coercive field the other way.
PreisachModel::Distribution pole_distribution(const MagnetConfig& config) {
  const double coercive = config.pole_coercive_field_mt;
  return {coercive, coercive / 4, coercive / 4};
}

// The poles' magnetisation at zero current after saturation, as a fraction.
double saturation_remanence(PreisachModel poles) {
  poles.apply(poles.saturating_field_mt());
  return poles.apply(0);
}
}  // namespace

Magnet::Magnet(const MagnetConfig& config, std::pmr::memory_resource* memory)
    : config_(config),
      poles_(pole_distribution(config), memory),
      pole_field_per_magnetisation_mt_(config.pole_remanence_mt / saturation_remanence(poles_)),
      settling_time_constant_ns_(std::llround(config.settling_time_constant_s * 1e9)),
      settled_after_ns_(settled_after_time_constants * settling_time_constant_ns_),
      supply_on_(config.supply_on) {}

double Magnet::linear_field_mt() const {
  if (!supply_on_) return 0;
  return main_count_ / config_.main_counts_per_mt + fine_count_ / config_.fine_counts_per_mt;
}

void Magnet::settle_towards_new_drive(std::int64_t now_ns) {
  field_at_change_mt_ = field_mt(now_ns);
  change_ns_ = now_ns;
  const double coil_mt = linear_field_mt();
  const double saturation_mt = config_.saturation_field_mt;
  const double yoke_mt = saturation_mt * std::tanh(coil_mt / saturation_mt);
  settled_field_mt_ = yoke_mt + pole_field_per_magnetisation_mt_ * poles_.apply(coil_mt);
  lag_unseen_after_ns_ = lag_seen_for_ns();
}

// The settling field is settled + step x exp(-t / tau). Once the term is below a quarter of
// the spacing of doubles next to the settled value (half of it, with room for the rounding
// of exp and of the product), the sum rounds to the settled value itself: from then on the
// field is returned without working the term out, bit for bit the same.
std::int64_t Magnet::lag_seen_for_ns() const {
  const double step_mt = std::abs(field_at_change_mt_ - settled_field_mt_);
  const double settled_mt = std::abs(settled_field_mt_);
  if (step_mt == 0) return 0;
  // Next to 0 every term shows, until the term itself underflows.
  if (settled_mt == 0) return settled_after_ns_;
  const double unseen_below_mt = (settled_mt - std::nextafter(settled_mt, 0.0)) / 4;
  const double time_constants = std::log(step_mt / unseen_below_mt);
  if (!(time_constants > 0)) return 0;
  const double seen_ns =
      std::ceil(time_constants * static_cast<double>(settling_time_constant_ns_));
  return std::min(settled_after_ns_, static_cast<std::int64_t>(seen_ns) + 1);
}

void Magnet::drive(std::int64_t now_ns, int main_count, int fine_count) {
  main_count_ = main_count;
  fine_count_ = fine_count;
  settle_towards_new_drive(now_ns);
}

void Magnet::set_supply(std::int64_t now_ns, bool on) {
  supply_on_ = on;
  settle_towards_new_drive(now_ns);
}

double Magnet::settling_field_mt(std::int64_t now_ns) const {
  const auto since_ns = static_cast<double>(now_ns - change_ns_);
  const auto tau_ns = static_cast<double>(settling_time_constant_ns_);
  return settled_field_mt_ +
         (field_at_change_mt_ - settled_field_mt_) * std::exp(-since_ns / tau_ns);
}

double Magnet::field_integral_mt_ns(std::int64_t from_ns, std::int64_t to_ns) const {
  const auto tau_ns = static_cast<double>(settling_time_constant_ns_);
  const auto decay = [&](std::int64_t t_ns) {
    return std::exp(-static_cast<double>(t_ns - change_ns_) / tau_ns);
  };
  return settled_field_mt_ * static_cast<double>(to_ns - from_ns) +
         (field_at_change_mt_ - settled_field_mt_) * tau_ns * (decay(from_ns) - decay(to_ns));
}
