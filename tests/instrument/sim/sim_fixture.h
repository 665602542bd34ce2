#pragma once
// A simulated instrument in fast simulated time, with its I/O card set up, over the demo
// bench or a variant of it.
#include <cstdint>

#include "hand_sequences.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"

// The demo bench without noise, so readings can be compared exactly.
inline BenchConfig quiet_bench() {
  BenchConfig bench = default_bench();
  bench.field_converter.noise_counts_rms = 0;
  bench.pickup.noise_counts_rms = 0;
  return bench;
}

struct SimFixture {
  explicit SimFixture(const BenchConfig& bench = quiet_bench(), std::uint64_t seed = 1)
      : sim(time, bench, seed) {
    hand::init_card(sim);
  }
  double seconds() const { return static_cast<double>(time.now_ns()) / 1e9; }
  // Lets the field settle with the ports untouched.
  void wait_s(double seconds) { time.advance_by_ns(static_cast<std::int64_t>(seconds * 1e9)); }

  SimTime time;
  SimulatedInstrument sim;
};
