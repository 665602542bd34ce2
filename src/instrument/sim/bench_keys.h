/*
 * Lets tables decide how the bench parser treats a key: its text is looked up in the array for its
 * section, and the matching row gives the bound to check and the member to write. A sample or
 * holder passes a second table once its section is complete, which holds the keys given against
 * its kind. A new number for a sample therefore needs a row in both.
 */
#pragma once
// The keys a bench file may give in each of its sections: for a number, the field of the
// record it sets and the values it may take; for a sample, which keys its kind needs and
// which it may add.
#include <string_view>
#include <vector>

#include "instrument/sim/bench_config.h"

namespace bench_keys {

// Even under any, the parser takes finite numbers only; positive also refuses 0.
enum class Bound { any, non_negative, positive };

template <class Record>
struct NumberKey {
  std::string_view name;
  // A pointer to member, so a constexpr table can name the field before any record exists.
  double Record::*field;
  Bound bound;
};

// These share the [bench] section with other settings, hence the prefix in their names.
inline constexpr NumberKey<CalibratorConfig> calibrator_keys[] = {
    {"calibrator_mass_g", &CalibratorConfig::mass_g, Bound::non_negative},
    {"calibrator_susceptibility_m3_per_kg", &CalibratorConfig::susceptibility_m3_per_kg,
     Bound::positive},
};
// Magnet divides by both counts per mT and by the saturation field, so 0 is refused there.
inline constexpr NumberKey<MagnetConfig> magnet_keys[] = {
    {"main_counts_per_mt", &MagnetConfig::main_counts_per_mt, Bound::positive},
    {"fine_counts_per_mt", &MagnetConfig::fine_counts_per_mt, Bound::positive},
    {"saturation_field_mt", &MagnetConfig::saturation_field_mt, Bound::positive},
    {"settling_time_constant_s", &MagnetConfig::settling_time_constant_s, Bound::positive},
    {"pole_remanence_mt", &MagnetConfig::pole_remanence_mt, Bound::non_negative},
    {"pole_coercive_field_mt", &MagnetConfig::pole_coercive_field_mt, Bound::positive},
};
inline constexpr NumberKey<FieldConverterConfig> field_converter_keys[] = {
    {"mt_per_count", &FieldConverterConfig::mt_per_count, Bound::positive},
    {"noise_counts_rms", &FieldConverterConfig::noise_counts_rms, Bound::non_negative},
    {"overflow_from_s", &FieldConverterConfig::overflow_from_s, Bound::non_negative},
    {"overflow_for_s", &FieldConverterConfig::overflow_for_s, Bound::non_negative},
    {"drift_counts_per_s", &FieldConverterConfig::drift_counts_per_s, Bound::any},
    {"drift_from_s", &FieldConverterConfig::drift_from_s, Bound::non_negative},
};
inline constexpr NumberKey<PickupConfig> pickup_keys[] = {
    {"coil_gain_counts_per_uam2", &PickupConfig::coil_gain_counts_per_uam2, Bound::positive},
    {"offset_counts", &PickupConfig::offset_counts, Bound::any},
    {"noise_counts_rms", &PickupConfig::noise_counts_rms, Bound::non_negative},
    {"arm_lag_ms", &PickupConfig::arm_lag_ms, Bound::positive},
};
// Susceptibility is unbounded here because a diamagnet's is negative; its sign is checked against
// the kind later.
inline constexpr NumberKey<SampleParameters> sample_keys[] = {
    {"mass_g", &SampleParameters::mass_g, Bound::non_negative},
    {"susceptibility_m3_per_kg", &SampleParameters::susceptibility_m3_per_kg, Bound::any},
    {"saturation_moment_uam2", &SampleParameters::saturation_moment_uam2, Bound::non_negative},
    {"coercive_field_mt", &SampleParameters::coercive_field_mt, Bound::non_negative},
    {"coercive_spread_mt", &SampleParameters::coercive_spread_mt, Bound::non_negative},
    {"interaction_spread_mt", &SampleParameters::interaction_spread_mt, Bound::non_negative},
    {"reversible_susceptibility_uam2_per_mt",
     &SampleParameters::reversible_susceptibility_uam2_per_mt, Bound::any},
};

// The keys each kind of sample takes: required ones first, then optional ones.
struct KindKeys {
  SampleParameters::Kind kind;
  std::vector<std::string_view> required;
  // One left out keeps the default in SampleParameters.
  std::vector<std::string_view> optional;
};
const std::vector<KindKeys>& kind_keys();

}  // namespace bench_keys
