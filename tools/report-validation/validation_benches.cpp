/*
 * Holds the simulated samples and the list of measurements made on them. Each case names a sample,
 * directly or through its sample field, and adds the StepSequence, the typed mass, the cycle and
 * any bench sections of its own. The bench text and the cases must agree: run_sessions writes both
 * into each session's folder, and the truth is looked up in the same text under the case's
 * bench_sample().
 */
#include "validation_benches.h"

namespace {
// The demo StepSequence, for the samples without a coercive field.
constexpr const char* kDemoSteps =
    "0,10,20,30,40,50,75,100,150,200,300,400,500,600,700,800,900,1000";
}  // namespace

// Every call returns all the samples, whichever one the case measures, so the default argument
// gives the common bench that main parses for the truth. A change to a sample here therefore moves
// both the simulated measurement and the truth it is compared with.
std::string validation_bench_text(const ValidationCase& c) {
  // The case's sections come first and must end with a newline, or [bench] would not start a line
  // of its own. NOISY, for one, puts its [pickup] and [field_converter] sections ahead of it.
  return c.bench + R"([bench]
calibrator = ferrous_sulphate
calibrator_mass_g = 0.1
calibrator_susceptibility_m3_per_kg = 5.17e-7

# A soft ferrite: Hc 1 mT.
[sample SOFT]
kind = ferromagnet
saturation_moment_uam2 = 50
coercive_field_mt = 1
coercive_spread_mt = 0.3
interaction_spread_mt = 0.5
reversible_susceptibility_uam2_per_mt = 0.005

# A medium magnet: Hc 50 mT.
[sample MEDIUM]
kind = ferromagnet
saturation_moment_uam2 = 60
coercive_field_mt = 50
coercive_spread_mt = 10
interaction_spread_mt = 10
reversible_susceptibility_uam2_per_mt = 0.01

# A hard magnet of 720 uAm2 (ATTENUATOR 10): Hc 450 mT.
[sample HARD]
kind = ferromagnet
saturation_moment_uam2 = 720
coercive_field_mt = 450
coercive_spread_mt = 30
interaction_spread_mt = 15
reversible_susceptibility_uam2_per_mt = 0.05

# A hard magnet that 1 T does not saturate.
[sample UNSAT]
kind = ferromagnet
saturation_moment_uam2 = 100
coercive_field_mt = 700
coercive_spread_mt = 100
interaction_spread_mt = 50
reversible_susceptibility_uam2_per_mt = 0.01

# A small sample: 0.5 uAm2, Hc 20 mT.
[sample SMALL]
kind = ferromagnet
saturation_moment_uam2 = 0.5
coercive_field_mt = 20
coercive_spread_mt = 5
interaction_spread_mt = 5
reversible_susceptibility_uam2_per_mt = 0.0002

[sample PARA]
kind = paramagnet
mass_g = 0.2
susceptibility_m3_per_kg = 4e-7

[sample DIA]
kind = diamagnet
mass_g = 1.0
susceptibility_m3_per_kg = -9e-9

# A large moment that clips the pick-up up to ATTENUATOR 100: 4500 uAm2, Hc 200 mT.
[sample LARGE]
kind = ferromagnet
saturation_moment_uam2 = 4500
coercive_field_mt = 200
coercive_spread_mt = 30
interaction_spread_mt = 20
reversible_susceptibility_uam2_per_mt = 0.1

# The smallest: 0.05 uAm2, Hc 20 mT.
[sample TINY]
kind = ferromagnet
saturation_moment_uam2 = 0.05
coercive_field_mt = 20
coercive_spread_mt = 5
interaction_spread_mt = 5
reversible_susceptibility_uam2_per_mt = 0.00002

# Nothing on the arm.
[sample EMPTY]
kind = paramagnet
mass_g = 0
susceptibility_m3_per_kg = 1e-9
)";
}

// The list is built on the first call and shared by reference after that. Names must be unique:
// run_sessions names a folder after the case and the seed, such as MEDIUM-3, and main finds a
// case's runs by its name. Two cases with one name would write into the same folders and mix their
// seeds.
const std::vector<ValidationCase>& validation_cases() {
  // Steps must end with the largest field and without a trailing comma, since main counts the
  // commas and may read the last number as Hmax. The typed mass must be a number other than 0,
  // because the truths per gram divide by it: EMPTY has 0 g on the bench but types 0.1, which
  // makes its true chi/g 0 and not 0 / 0.
  static const std::vector<ValidationCase> cases = {
      {"SOFT", "soft ferromagnet, Hc 1 mT",
       "0,1,2,3,4,5,6,8,10,15,20,50,100,200,400,600,700,800,900,1000", "0.1", true, "", 'A', ""},
      {"MEDIUM", "medium ferromagnet, Hc 50 mT",
       "0,10,20,30,35,40,45,50,55,60,65,70,80,100,200,400,600,800,1000", "0.1", true, "", 'A', ""},
      {"HARD", "hard ferromagnet, Hc 450 mT, 720 uAm2",
       "0,50,100,200,300,350,400,425,450,475,500,550,600,700,750,800,850,900,950,1000", "0.5", true,
       "", 'A', ""},
      {"UNSAT", "hard ferromagnet not saturated at 1 T",
       "0,100,200,300,400,500,550,600,650,700,750,800,850,900,950,1000", "0.2", true, "", 'A', ""},
      {"SMALL", "0.5 uAm2 ferromagnet, Hc 20 mT",
       "0,5,10,12,14,16,18,20,22,24,26,30,40,60,100,200,400,600,800,1000", "0.0124", true, "", 'A',
       ""},
      {"PARA", "paramagnet", kDemoSteps, "0.2", false, "", 'A', ""},
      {"DIA", "diamagnet", kDemoSteps, "1.0", false, "", 'A', ""},
      {"EMPTY", "empty arm", kDemoSteps, "0.1", false, "", 'A', ""},
      // What the benches above leave out: noise ten times the demo's, a phase far from the
      // demo's at the first calibration, clipping up to ATTENUATOR 100, the smallest
      // moment, coarse steps around a soft loop, and the cycles of one curve only.
      {"NOISY", "MEDIUM with 10x the noise",
       "0,10,20,30,35,40,45,50,55,60,65,70,80,100,200,400,600,800,1000", "0.1", true, "MEDIUM", 'A',
       "[pickup]\nnoise_counts_rms = 30\n[field_converter]\nnoise_counts_rms = 5\n"},
      {"PHASE", "MEDIUM, arm lag 0.7 ms (phase about 100 deg)",
       "0,10,20,30,35,40,45,50,55,60,65,70,80,100,200,400,600,800,1000", "0.1", true, "MEDIUM", 'A',
       "[pickup]\narm_lag_ms = 0.7\n"},
      {"LARGE", "4500 uAm2 ferromagnet, ATTENUATOR 100",
       "0,50,100,150,175,200,225,250,300,400,600,800,1000", "1", true, "", 'A', ""},
      {"TINY", "0.05 uAm2 ferromagnet, Hc 20 mT",
       "0,5,10,12,14,16,18,20,22,24,26,30,40,60,100,200,400,600,800,1000", "0.01", true, "", 'A',
       ""},
      {"COARSE", "SOFT with the demo's coarse steps", kDemoSteps, "0.1", true, "SOFT", 'A', ""},
      {"KIND-R", "MEDIUM, remanence curve only",
       "0,10,20,30,35,40,45,50,55,60,65,70,80,100,200,400,600,800,1000", "0.1", true, "MEDIUM", 'R',
       ""},
      {"KIND-H", "MEDIUM, hysteresis curve only",
       "0,10,20,30,35,40,45,50,55,60,65,70,80,100,200,400,600,800,1000", "0.1", true, "MEDIUM", 'H',
       ""},
  };
  return cases;
}
