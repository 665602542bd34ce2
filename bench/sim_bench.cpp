// CPU cost of the simulated instrument in fast simulated time: one moment acquisition of
// 273 x 16 points at 800 Hz (about 44000 port accesses, 5.46 s of simulated time), as the
// program's own acquire_pickup and measure_moment drive it; and one field applied to a
// Preisach sample, which the pick-up does at each conversion while the field moves.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/context.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/moment_acquisition.h"
#include "instrument/moment_readout.h"
#include "instrument/pacer.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/preisach_model.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/simulated_instrument.h"

namespace {

class NoKeys : public Keyboard {
 public:
  std::string wait_key(KeyWait) override { return "\r"; }
  std::string look_key() override { return ""; }
};

// A ferrite in 500 mT on the simulated arm, with the program's tables set up.
struct SimulatedBench {
  SimulatedBench() {
    init_io_card(sim);
    fill_drive_tables(state);
    screen.enter_graphics_mode();
    sim.mount_sample("FERRITA", 1);
    write_main_dac(ctx, 9150);
    time.advance_by_ns(2'000'000'000);
  }
  SimTime time;
  SimulatedInstrument sim{time, default_bench(), 1};
  const Font& font = Font::builtin();
  Screen screen{font};
  NoKeys keyboard;
  SimClock clock{time, 36000, "03-05-1996"};
  RunState state;
  Context ctx{state, sim, screen, keyboard, clock};
};

void BM_SimulatedAcquisition(benchmark::State& st) {
  SimulatedBench bench;
  DriveCodes drive{};
  for (int i = 1; i <= acquisition::kPhasePoints; ++i) {
    drive[i - 1] = static_cast<std::uint8_t>(bench.state.drive_table[i]);
  }
  std::vector<std::uint8_t> raw(acquisition::kBytes);
  for (auto _ : st) {
    acquire_pickup(bench.ctx, drive, raw);
    benchmark::DoNotOptimize(raw.data());
  }
}
BENCHMARK(BM_SimulatedAcquisition)->Unit(benchmark::kMicrosecond);

void BM_MeasureMomentOnSimulator(benchmark::State& st) {
  SimulatedBench bench;
  for (auto _ : st) {
    measure_moment(bench.ctx);
    benchmark::DoNotOptimize(bench.state.moment_raw);
  }
}
BENCHMARK(BM_MeasureMomentOnSimulator)->Unit(benchmark::kMicrosecond);

// Major loops of the medium validation magnet (Hc 50 mT) between +-200 mT in 0.5 mT steps:
// every field moves on along a branch, two per loop turn back.
void BM_PreisachModelApply(benchmark::State& st) {
  PreisachModel model({50, 10, 10});
  std::vector<double> fields;
  for (double h = 200; h > -200; h -= 0.5) fields.push_back(h);
  for (double h = -200; h < 200; h += 0.5) fields.push_back(h);
  std::size_t next = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(model.apply(fields[next]));
    next = next + 1 == fields.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_PreisachModelApply)->Unit(benchmark::kNanosecond);

// Minor loops of the same magnet, +-10 to +-90 mT in 1 mT steps: from a turning field inside
// the distribution both ends of every hysteron's interval move, the costliest integral.
void BM_PreisachModelMinorLoops(benchmark::State& st) {
  PreisachModel model({50, 10, 10});
  std::vector<double> fields;
  for (double a = 10; a < 100; a += 10) {
    for (double h = -a; h < a; h += 1) fields.push_back(h);
    for (double h = a; h > -a; h -= 1) fields.push_back(h);
  }
  std::size_t next = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(model.apply(fields[next]));
    next = next + 1 == fields.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_PreisachModelMinorLoops)->Unit(benchmark::kNanosecond);

}  // namespace
