#pragma once
// What the simulated bench really holds, from the bench file the session runs with and
// the simulator's own sample models: the values a measurement has to come back with.
#include <string>

#include "instrument/sim/bench_config.h"

// The bench file of the source tree, demo/bench.ini, and what the simulator reads from it.
std::string session_bench_path();
BenchConfig session_bench();

// The major loop between +max_field_mt and -max_field_mt of a fresh sample.
struct TrueLoop {
  double coercive_field_mt = 0;     // where the descending branch crosses M = 0 (magnitude)
  double remanent_moment_uam2 = 0;  // the descending branch at H = 0
  double moment_at_max_uam2 = 0;
};
TrueLoop true_major_loop(const SampleParameters& sample, double max_field_mt);

// Beyond this field every hysteron of the sample has switched: the loop is closed there and
// its two branches are one curve (0 for a linear sample).
double true_closure_field_mt(const SampleParameters& sample);

// The moment on the descending branch at field_mt, reached from +max_field_mt; for a linear
// sample simply its moment at field_mt.
double true_descending_moment(const SampleParameters& sample, double max_field_mt, double field_mt);

// The moment of a fresh (AC-demagnetised) sample brought up to field_mt: the virgin curve.
double true_virgin_moment(const SampleParameters& sample, double field_mt);

// The amplitude of the program's drive table's fundamental, in codes (120.129).
double drive_fundamental_codes();
// The moment per detector count the calibration should find: 1 / the pick-up coil's gain,
// which the bench gives for a drive of 120 codes, scaled to the drive table's actual
// fundamental (0.108 % less).
double true_moment_scale(const BenchConfig& bench);
