/*
 * Keeps what is on the simulated arm as up to two magnetic models, one for the sample and one for
 * its holder, and answers the sum of their moments at a given field. Both ways of mounting empty
 * the arm first, which also drops the remembered moment; otherwise the old contents' moment would
 * be returned for the new ones while the field stands still. Models are built on mounting from the
 * bench's own copy of the configuration, so no magnetic history passes from one mounting to the
 * next.
 */
#include "instrument/sim/bench.h"

#include <bit>

Bench::Bench(const BenchConfig& config) : config_(config) {}

std::optional<SampleModel> Bench::holder_model(int holder_number) const {
  if (holder_number < 1 || holder_number > 9 || !config_.holders[holder_number]) return {};
  return SampleModel(*config_.holders[holder_number]);
}

void Bench::mount_calibrator() {
  remove_sample();
  if (!config_.calibrator.present) return;
  SampleParameters calibrator;
  calibrator.kind = SampleParameters::Kind::paramagnet;
  calibrator.mass_g = config_.calibrator.mass_g;
  calibrator.susceptibility_m3_per_kg = config_.calibrator.susceptibility_m3_per_kg;
  sample_.emplace(calibrator);
  arm_contents_ = "calibrator";
}

void Bench::remove_sample() {
  forget_moment();
  sample_.reset();
  holder_.reset();
  arm_contents_ = "empty";
}

void Bench::mount_sample(const std::string& name, int holder_number) {
  remove_sample();
  const std::string key = bench_sample_name(name);
  const auto found = config_.samples.find(key);
  const SampleParameters* parameters =
      found != config_.samples.end()
          ? &found->second
          : (config_.default_sample ? &*config_.default_sample : nullptr);
  if (parameters && parameters->kind == SampleParameters::Kind::empty_holder) {
    // The sample is the holder itself: no second holder under it.
    sample_ = holder_model(parameters->holder_number);
    if (sample_) arm_contents_ = "empty holder " + std::to_string(parameters->holder_number);
    return;
  }
  // The default may itself be 0. holder_model answers nothing for that, as for a number without a
  // holder section, and the sample then sits on the arm alone.
  const int holder = holder_number == 0 ? config_.default_holder : holder_number;
  holder_ = holder_model(holder);
  if (parameters) sample_.emplace(*parameters);
  if (!sample_ && !holder_) return;
  arm_contents_ = sample_ ? (key.empty() ? "(unnamed)" : key) : "nothing";
  if (holder_) arm_contents_ += " in holder " + std::to_string(holder);
}

bool Bench::set_attenuator(double factor) {
  if (factor != 1 && factor != 10 && factor != 100 && factor != 1000) return false;
  attenuator_ = factor;
  attenuator_fraction_ = 1 / factor;
  return true;
}

double Bench::moment_uam2(double field_mt) {
  // Bits are compared rather than values, so 0.0 and -0.0 count as different fields and a NaN
  // matches itself.
  const auto field_bits = std::bit_cast<std::uint64_t>(field_mt);
  if (last_moment_ && last_moment_->field_bits == field_bits) return last_moment_->moment_uam2;
  double moment = 0;
  if (sample_) moment += sample_->moment_uam2(field_mt);
  if (holder_) moment += holder_->moment_uam2(field_mt);
  last_moment_ = KnownMoment{field_bits, moment};
  return moment;
}
