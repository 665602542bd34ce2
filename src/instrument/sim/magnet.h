#pragma once
// The electromagnet and its supply: the coil current follows both DACs (main with the
// relay's sign, plus fine); the gap field follows the current through the iron yoke's
// saturation, plus the poles' remanent field, which follows the coil's history through a
// small Preisach model; the field settles on its new value with a first-order lag. Left
// out: eddy-current overshoot, the supply's current limit, temperature drift of the yoke.
#include <cstdint>
#include <memory_resource>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/preisach_model.h"

class Magnet {
 public:
  // The poles' model takes its tables from memory.
  explicit Magnet(const MagnetConfig& config,
                  std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  // New DAC outputs from now_ns: the main DAC's count with the relay's sign, the fine
  // DAC's signed count.
  void drive(std::int64_t now_ns, int main_count, int fine_count);
  void set_supply(std::int64_t now_ns, bool on);
  bool supply_on() const { return supply_on_; }

  // The gap field at a time at or after the last change.
  double field_mt(std::int64_t now_ns) const {
    if (now_ns - change_ns_ >= lag_unseen_after_ns_) return settled_field_mt_;
    return settling_field_mt(now_ns);
  }
  // The integral of the field from from_ns to to_ns (both at or after the last change),
  // in mT x ns.
  double field_integral_mt_ns(std::int64_t from_ns, std::int64_t to_ns) const;
  // The field the magnet settles to.
  double settled_field_mt() const { return settled_field_mt_; }

 private:
  // The field the coil alone would give without the yoke's saturation.
  double linear_field_mt() const;
  void settle_towards_new_drive(std::int64_t now_ns);
  double settling_field_mt(std::int64_t now_ns) const;
  // How long after the last change the lag's term stays large enough to change the
  // settled field's double at all.
  std::int64_t lag_seen_for_ns() const;

  MagnetConfig config_;
  PreisachModel poles_;
  double pole_field_per_magnetisation_mt_;
  std::int64_t settling_time_constant_ns_;
  std::int64_t settled_after_ns_;  // the lag has died out to double precision
  int main_count_ = 0;
  int fine_count_ = 0;
  bool supply_on_;
  std::int64_t change_ns_ = 0;  // the last change of the drive
  double field_at_change_mt_ = 0;
  double settled_field_mt_ = 0;
  std::int64_t lag_unseen_after_ns_ = 0;  // since the last change: the field is settled
};
