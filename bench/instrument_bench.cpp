// The instrument interface's time budgets. At 800 Hz a phase point of the moment acquisition
// has 1.25 ms for its work between two pacer waits (the drive write, the control writes,
// the two reads, storing the bytes); here it runs against ports that answer at once, so
// the time measured is the program's own cost, reported as a fraction of that budget.
// The simulated runs show what one reading and one acquisition cost in fast mode.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_acquisition.h"
#include "instrument/moment_readout.h"
#include "instrument/pacer.h"
#include "instrument/port_trace.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/system_clock.h"

namespace {
constexpr double kPhasePointBudgetS = 1.25e-3;
constexpr int kPhasePointsPerAcquisition = acquisition::kCycles * acquisition::kPhasePoints;

// Ports that cost nothing: the timer output toggles on every read of 0x61, so each pacer
// wait takes two reads; the pick-up reads mid-scale.
class IdlePorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override {
    if (port != 0x61) return 0x80;
    timer_ ^= 0x20;
    return timer_;
  }
  void write_port(std::uint16_t, std::uint8_t) override {}
  void mask_interrupts() override {}
  void unmask_interrupts() override {}

 private:
  std::uint8_t timer_ = 0;
};

DriveCodes drive_codes() {
  RunState state;
  fill_drive_tables(state);
  DriveCodes codes{};
  for (int i = 1; i <= acquisition::kPhasePoints; ++i)
    codes[i - 1] = static_cast<std::uint8_t>(state.drive_table[i]);
  return codes;
}

// A keyboard for runs that never ask the operator anything.
class NoOperator : public Keyboard {
 public:
  std::string wait_key(KeyWait) override { return "\r"; }
  std::string look_key() override { return {}; }
};

// A context over given ports; the pacer's watch reads the host's monotonic clock, as it
// does with the real ports.
struct PortsContext {
  explicit PortsContext(PortIo& ports) : ctx{state, ports, screen, keys, clock} {}
  RunState state;
  Screen screen{Font::builtin()};
  NoOperator keys;
  SystemClock clock;
  Context ctx;
};

// Whole acquisitions, timed by hand; the counters give the cost of one phase point and
// the part of the 1.25 ms budget it takes.
void run_acquisitions(benchmark::State& state, PortIo& ports) {
  const DriveCodes drive = drive_codes();
  std::vector<std::uint8_t> raw(acquisition::kBytes);
  PortsContext on(ports);
  double total_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    acquire_pickup(on.ctx, drive, raw);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(raw.data());
    state.SetIterationTime(elapsed.count());
    total_s += elapsed.count();
  }
  const double point_s =
      total_s / static_cast<double>(state.iterations()) / kPhasePointsPerAcquisition;
  state.counters["point_ns"] = point_s * 1e9;
  state.counters["budget_used"] = point_s / kPhasePointBudgetS;
}

void BM_PhasePointWork_Budget1250us(benchmark::State& state) {
  IdlePorts ports;
  run_acquisitions(state, ports);
}
BENCHMARK(BM_PhasePointWork_Budget1250us)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with every access traced to a file, as --trace does.
void BM_PhasePointWorkTraced_Budget1250us(benchmark::State& state) {
  IdlePorts idle;
  std::ofstream trace("/dev/null");
  double now_s = 0;
  TracingPorts ports(idle, trace, [&now_s] { return now_s += 1e-6; });
  run_acquisitions(state, ports);
}
BENCHMARK(BM_PhasePointWorkTraced_Budget1250us)->UseManualTime()->Unit(benchmark::kMillisecond);

// The simulated instrument in fast mode with the calibrator in about 550 mT.
struct SimulatedSetup {
  SimTime time;
  BenchConfig bench;
  SimulatedInstrument instrument{time, bench, 1};
  SimClock clock{time, 36000, "01-01-2000"};
  const Font& font = Font::builtin();
  Screen screen{font};
  NoOperator keys;
  RunState run_state;
  Context ctx{run_state, instrument, screen, keys, clock};

  SimulatedSetup() {
    init_io_card(instrument);
    screen.enter_graphics_mode();
    fill_drive_tables(run_state);
    instrument.mount_calibrator();
    write_fine_dac(ctx, 0);
    write_main_dac(ctx, 10000);
    wait_field_stable(ctx);
  }
};

void report_simulated_time(benchmark::State& state, const SimTime& time, std::int64_t start_ns) {
  state.counters["simulated_s"] = benchmark::Counter(
      static_cast<double>(time.now_ns() - start_ns) / 1e9, benchmark::Counter::kAvgIterations);
}

void BM_MeasureMomentSimulatedFast(benchmark::State& state) {
  SimulatedSetup sim;
  const std::int64_t start_ns = sim.time.now_ns();
  for (auto _ : state) measure_moment(sim.ctx);
  report_simulated_time(state, sim.time, start_ns);
}
BENCHMARK(BM_MeasureMomentSimulatedFast)->Unit(benchmark::kMillisecond);

void BM_ReadFieldSimulatedFast(benchmark::State& state) {
  SimulatedSetup sim;
  const std::int64_t start_ns = sim.time.now_ns();
  for (auto _ : state) read_field(sim.ctx);
  report_simulated_time(state, sim.time, start_ns);
}
BENCHMARK(BM_ReadFieldSimulatedFast)->Unit(benchmark::kMicrosecond);

}  // namespace
