/*
 * Builds once, on first call, the table that says which keys each kind of sample must and may
 * have.
 */
#include "instrument/sim/bench_keys.h"

namespace bench_keys {

const std::vector<KindKeys>& kind_keys() {
  // A bench file's kind is matched against these rows, so a kind without one is refused.
  static const std::vector<KindKeys> keys = {
      {SampleParameters::Kind::paramagnet, {"mass_g", "susceptibility_m3_per_kg"}, {}},
      {SampleParameters::Kind::diamagnet, {"mass_g", "susceptibility_m3_per_kg"}, {}},
      {SampleParameters::Kind::ferromagnet,
       {"saturation_moment_uam2", "coercive_field_mt"},
       {"coercive_spread_mt", "interaction_spread_mt", "reversible_susceptibility_uam2_per_mt"}},
      {SampleParameters::Kind::empty_holder, {"holder"}, {}},
  };
  return keys;
}

}  // namespace bench_keys
