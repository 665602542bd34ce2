// A process stopped inside a converter sequence, in fast simulated time: the counting
// field converter reads high over the stretched window, and the program's sequences see
// the lost period on the simulated clock and run again whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "core/context.h"
#include "core/timing_budget.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/field_readout.h"
#include "instrument/moment_readout.h"
#include "instrument/sim/sim_clock.h"
#include "sim_fixture.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

namespace {

// One period of the 60 Hz pacer, 19888 clocks of 1193182 Hz.
constexpr std::int64_t kFieldPeriodNs = 16'667'930;

// Passes every access on. Inside the chosen sequences (numbered from 1 by their masking of
// interrupts), simulated time jumps by stall_ns once the given number of falls of the
// pacer output has been read: the process was stopped there.
class StallingPorts : public PortIo {
 public:
  StallingPorts(PortIo& inner, SimTime& time) : inner_(inner), time_(time) {}
  std::uint8_t read_port(std::uint16_t port) override {
    const std::uint8_t value = inner_.read_port(port);
    if (port == 0x61 && masked_) {
      const bool high = (value & 0x20) != 0;
      if (!high && was_high_ && ++falls_ == stall_after_falls && stall_sequences.count(sequence_))
        time_.advance_by_ns(stall_ns);
      was_high_ = high;
    }
    return value;
  }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    inner_.write_port(port, value);
  }
  void mask_interrupts() override {
    ++sequence_;
    falls_ = 0;
    was_high_ = false;
    masked_ = true;
    inner_.mask_interrupts();
  }
  void unmask_interrupts() override {
    masked_ = false;
    inner_.unmask_interrupts();
  }
  int sequences() const { return sequence_; }

  std::set<int> stall_sequences;
  int stall_after_falls = 5;
  std::int64_t stall_ns = kFieldPeriodNs;

 private:
  PortIo& inner_;
  SimTime& time_;
  int sequence_ = 0;
  int falls_ = 0;
  bool was_high_ = false;
  bool masked_ = false;
};

// The quiet demo bench with the calibrator in a settled field of about 400 mT.
struct StalledRig {
  explicit StalledRig(const BenchConfig& bench = quiet_bench()) : sim(bench) {
    hand::load_fine_dac(sim.sim, 0);
    hand::load_main_dac(sim.sim, 7000);
    sim.sim.mount_calibrator();
    sim.wait_s(5);
    fill_drive_tables(state);
  }
  SimFixture sim;
  StallingPorts ports{sim.sim, sim.time};
  SimClock clock{sim.time, 36000, "03-05-1996"};
  TestScreen test_screen;
  ScriptedKeyboard keyboard;
  RunState state;
  Context ctx{state, ports, test_screen.screen, keyboard, clock};
};

TEST(LostPeriods, AStopInsideTheGateWindowMakesTheCountingConverterReadHigh) {
  StalledRig rig;
  const int undisturbed = hand::read_field(rig.ports).count;
  rig.ports.stall_sequences = {2};
  const int stretched = hand::read_field(rig.ports).count;
  ASSERT_GT(undisturbed, 9000);
  // One period more in a window of eleven and a half.
  EXPECT_NEAR(stretched, undisturbed * 12.5 / 11.5, 2);
}

struct SequenceCase {
  const char* name;
  std::function<void(Context&)> run;
  std::function<double(const RunState&)> result;  // what the sequence leaves for the program
  double tolerance;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryPacedSequence : public ::testing::TestWithParam<SequenceCase> {};

// The same sequence undisturbed and stopped for 100 ms in its first run: the second run
// gives the undisturbed result, and the repeat is counted.
TEST_P(EveryPacedSequence, IsRunAgainWholeAfterALostPeriod) {
  const SequenceCase& c = GetParam();
  StalledRig plain;
  c.run(plain.ctx);
  StalledRig stalled;
  stalled.ports.stall_sequences = {1};
  stalled.ports.stall_ns = 100'000'000;
  c.run(stalled.ctx);

  EXPECT_EQ(plain.state.repeated_sequences, 0);
  EXPECT_EQ(stalled.state.repeated_sequences, 1);
  EXPECT_EQ(stalled.ports.sequences(), plain.ports.sequences() + 1);
  EXPECT_GT(stalled.state.pacer_watch.lost_periods(), 0);
  EXPECT_NEAR(c.result(stalled.state), c.result(plain.state), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, EveryPacedSequence,
    ::testing::Values(SequenceCase{"FieldReading", [](Context& ctx) { read_field(ctx); },
                                   [](const RunState& s) { return s.field_count; }, 1},
                      SequenceCase{"MainDacLoad",
                                   [](Context& ctx) {
                                     write_main_dac(ctx, -9000);
                                     ctx.clock.pause_s(5);
                                     read_field(ctx);
                                   },
                                   [](const RunState& s) { return s.field_count; }, 1},
                      SequenceCase{"Acquisition", [](Context& ctx) { measure_moment(ctx); },
                                   [](const RunState& s) { return s.moment_raw; }, 0.5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Four broken runs in a row: the operator is told and the reading is taken again after the
// key; what the program keeps is from the run that was whole.
TEST(LostPeriods, AfterThreeBrokenRepeatsTheOperatorIsToldAndTheRunGoesOn) {
  StalledRig plain;
  read_field(plain.ctx);
  StalledRig stalled;
  stalled.ports.stall_sequences = {1, 2, 3, 4};
  stalled.keyboard.type("\r");
  stalled.state.field_count = 12345;
  read_field(stalled.ctx);

  EXPECT_TRUE(stalled.keyboard.empty());
  EXPECT_EQ(stalled.keyboard.waits, std::vector<KeyWait>{KeyWait::lost_periods});
  EXPECT_EQ(stalled.test_screen.screen.row_text(30).substr(0, 75),
            "Perda de periodos do relogio: leitura de H falhou 4 vezes. Repetir: <CR>.  ");
  EXPECT_EQ(stalled.state.repeated_sequences, 4);
  EXPECT_EQ(stalled.ports.sequences(), 5);
  EXPECT_NEAR(stalled.state.field_count, plain.state.field_count, 1);
}

// One wait of one sequence late by less than a period, just under and just over the
// budget of its kind: under, the number is kept and agrees with the undisturbed one within
// 0.3 of its error; over, the sequence is run again and the repeat's number agrees.
struct LateCase {
  const char* name;
  std::function<void(Context&)> run;
  std::function<double(const RunState&)> result;
  std::function<double(const RunState&)> error;  // the number's own error, undisturbed
  SequenceKind kind;
  int late_after_falls;  // the wait that returns late
  std::int64_t budget_ns;
  double repeat_tolerance;
};

void PrintTo(const LateCase& c, std::ostream* os) {
  *os << c.name;
}

class LateSequence : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateSequence, JustUnderTheBudgetIsKeptJustOverIsRepeated) {
  const LateCase& c = GetParam();
  // More than the watch's allowance for a slow crystal (2e-4 of a period) and an access.
  constexpr std::int64_t kMarginNs = 5'000;
  // With the bench's noise: the numbers' errors are the usual ones.
  StalledRig plain(default_bench());
  c.run(plain.ctx);
  StalledRig under(default_bench());
  under.ports.stall_sequences = {1};
  under.ports.stall_after_falls = c.late_after_falls;
  under.ports.stall_ns = c.budget_ns - kMarginNs;
  c.run(under.ctx);
  StalledRig over(default_bench());
  over.ports.stall_sequences = {1};
  over.ports.stall_after_falls = c.late_after_falls;
  over.ports.stall_ns = c.budget_ns + kMarginNs;
  c.run(over.ctx);

  EXPECT_EQ(under.state.repeated_sequences, 0);
  EXPECT_GE(under.state.pacer_watch.max_lateness_ns(), c.budget_ns - 2 * kMarginNs);
  EXPECT_NEAR(c.result(under.state), c.result(plain.state), 0.3 * c.error(plain.state));
  EXPECT_NE(c.result(under.state), c.result(plain.state));  // the lateness did reach it

  EXPECT_EQ(over.state.repeated_sequences, 1);
  EXPECT_EQ(over.state.pacer_watch.sequences(SequenceFault::over_budget, c.kind), 1);
  EXPECT_EQ(over.state.pacer_watch.lost_periods(), 0);
  EXPECT_NEAR(c.result(over.state), c.result(plain.state), c.repeat_tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, LateSequence,
    ::testing::Values(
        // The last wait holds the converter's window open for longer. The reading's error
        // as the budget takes it: the usual spread of the field in proportion.
        LateCase{"FieldReading", [](Context& ctx) { read_field(ctx); },
                 [](const RunState& s) { return s.field_count; },
                 [](const RunState& s) {
                   return s.field_count * timing_budget::kUsualFieldSpreadMt /
                          timing_budget::kUsualFieldMt;
                 },
                 SequenceKind::field_reading, 12, timing_budget::field_window_ns, 3},
        // A wait in the middle of the acquisition starts one conversion late.
        LateCase{"Acquisition", [](Context& ctx) { measure_moment(ctx); },
                 [](const RunState& s) { return s.moment_raw; },
                 [](const RunState& s) { return s.moment_raw_error; }, SequenceKind::acquisition,
                 2000, timing_budget::acquisition_ns, 0.5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
