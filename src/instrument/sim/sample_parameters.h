#pragma once
// What the bench file says about one sample or one empty holder, in physical units.
#include <string>
#include <string_view>

struct SampleParameters {
  enum class Kind {
    paramagnet,    // linear, positive susceptibility
    diamagnet,     // linear, negative susceptibility
    ferromagnet,   // hysteretic: Preisach model plus a reversible susceptibility
    empty_holder,  // one of the bench's holders, empty, as the sample
  };
  Kind kind = Kind::paramagnet;

  // paramagnet, diamagnet: moment_uam2 = susceptibility x mass_g x field_mt / mu0.
  double mass_g = 0;
  double susceptibility_m3_per_kg = 0;  // mass susceptibility, SI

  // ferromagnet: the hysterons' coercive fields are spread normally about
  // coercive_field_mt, their interaction fields normally about 0; the major loop's
  // coercive field is coercive_field_mt and its remanence
  // saturation_moment_uam2 x erf(coercive_field_mt / sqrt(2 (coercive^2 + interaction^2)))
  // when the spreads are small beside the coercive field or the reversible part is 0.
  double saturation_moment_uam2 = 0;
  double coercive_field_mt = 0;
  double coercive_spread_mt = 0;
  double interaction_spread_mt = 0;
  double reversible_susceptibility_uam2_per_mt = 0;

  // empty_holder: the holder, 1 to 9.
  int holder_number = 0;
};

// The bench file's word for a kind.
std::string kind_name(SampleParameters::Kind kind);
// A sample's name as the program keeps it and the bench looks it up: a to z upper-cased,
// trailing blanks dropped.
std::string bench_sample_name(std::string_view typed);
