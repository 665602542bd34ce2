#include "cycle/cycle_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "support/bench_context.h"

namespace {

using Steps = std::vector<std::string>;

// A moment scripted in converter counts comes back within about half a count (0.043 uAm2
// per count): the pick-up samples are whole counts.
constexpr double kTolerance = 0.6 * 0.043;

void set_steps(RunState& s, const std::vector<float>& values) {
  s.step_count = static_cast<float>(values.size());
  int i = 1;
  for (const float v : values) s.step_values[i++] = v;
}

void set_strategy(RunState& s, const char* kind, const char* order, const char* start,
                  const char* turn) {
  s.cycle_kind = kind;
  s.cycle_order = order;
  s.cycle_start = start;
  s.cycle_turn = turn;
}

std::vector<int> counts(const PointTable& table) {
  return {table.count(1), table.count(2), table.count(3), table.count(4), table.count(5)};
}

std::deque<double> joined(std::initializer_list<std::vector<double>> parts) {
  std::deque<double> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct TurnRun {
  const char* name;
  std::vector<double> segment3, segment5;  // moments measured, converter counts
  int count3, count5;
  Steps steps3, steps5;
  friend void PrintTo(const TurnRun& c, std::ostream* os) { *os << c.name; }
};

class TurnAtZero : public testing::TestWithParam<TurnRun> {};

// Hysteresis only, N = 6, one scripted moment per point measured: Segments 1, 2 and 4 never
// test; Segment 3 ends one point after the first negative moment, Segment 5 one point after
// the first positive stored (symmetrized) moment and never before its second point.
// Segment 4 always starts at -500.
TEST_P(TurnAtZero, EndsSegmentsThreeAndFiveOnePointAfterTheSignChange) {
  const TurnRun& c = GetParam();
  BenchContext<> bench;
  RunState& s = bench.state;
  set_steps(s, {0, 100, 200, 300, 400, 500});
  set_strategy(s, "H", "P", "Z", "Z");
  s.hysteresis_table.moment[3][3] = 50;  // left by an earlier Sample
  bench.ports.pickup = scripted_moments(joined({{100, 200, 300, 400, 500},
                                                {500, 400, 300, 200, 100},
                                                c.segment3,
                                                {-500, -400, -300, -200, -100},
                                                c.segment5}));
  run_sample_cycle(bench.ctx);

  EXPECT_EQ(counts(s.hysteresis_table), (std::vector<int>{5, 5, c.count3, 5, c.count5}));
  Steps expected = {"0", "+100", "+200", "+300", "+400", "+500", "+400", "+300", "+200", "+100"};
  expected.insert(expected.end(), c.steps3.begin(), c.steps3.end());
  expected.insert(expected.end(), {"-500", "-400", "-300", "-200", "-100"});
  expected.insert(expected.end(), c.steps5.begin(), c.steps5.end());
  expected.push_back("off");
  EXPECT_EQ(applied_steps(bench.ports.decoder.commands, 18.3), expected);
  EXPECT_EQ(s.aborted, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, TurnAtZero,
    testing::Values(
        // Negative at point 3 of Segment 3: ends after point 4. Segment 5 stores
        // (m - partner) / 2: -50, -20, +10, so it ends after point 4 too.
        TurnRun{"NegativeAtPointThree",
                {50, 20, -10, -40},
                {-50, -20, 10, 40},
                4,
                4,
                {"0", "-100", "-200", "-300"},
                {"0", "+100", "+200", "+300"}},
        // Negative from point 1: the test after point 1 reads the count, so Segment 3 has
        // two points; Segment 5 is positive at once and still measures two.
        TurnRun{"NegativeFromPointOne", {-50, -60}, {60, 70}, 2, 2, {"0", "-100"}, {"0", "+100"}},
        // Segment 3 ends after 2 points; Segment 5 point 3 has no partner measured and is
        // stored as measured (+5), not combined with the old row (50), so it ends after 4.
        TurnRun{"SegmentFivePastSegmentThree",
                {-50, -60},
                {-60, -70, 5, 80},
                2,
                4,
                {"0", "-100"},
                {"0", "+100", "+200", "+300"}},
        // Always positive in Segment 3, never positive in Segment 5: all points.
        TurnRun{"NoSignChange",
                {50, 40, 30, 20, 10},
                {-1, -2, -3, -4, -5},
                5,
                5,
                {"0", "-100", "-200", "-300", "-400"},
                {"0", "+100", "+200", "+300", "+400"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TurnAtZero, RowBeyondSegmentThreeKeepsWhatAnEarlierSampleLeft) {
  BenchContext<> bench;
  RunState& s = bench.state;
  set_steps(s, {0, 100, 200, 300, 400, 500});
  set_strategy(s, "H", "P", "Z", "Z");
  s.hysteresis_table.moment[3][3] = 50;
  s.hysteresis_table.field[3][3] = 7;
  bench.ports.pickup = scripted_moments(joined({{100, 200, 300, 400, 500},
                                                {500, 400, 300, 200, 100},
                                                {-50, -60},
                                                {-500, -400, -300, -200, -100},
                                                {-60, -70, 5, 80}}));
  run_sample_cycle(bench.ctx);
  EXPECT_EQ(s.hysteresis_table.moment[3][3], 50);
  EXPECT_EQ(s.hysteresis_table.field[3][3], 7);
  EXPECT_NEAR(s.hysteresis_table.moment[5][3], 5 * 0.043, kTolerance);
  EXPECT_NEAR(s.hysteresis_table.field[5][3], 3659 / 18.3, 0.05);
  // Points with a partner are folded as usual.
  EXPECT_EQ(s.hysteresis_table.moment[3][2], -s.hysteresis_table.moment[5][2]);
}

// Series cycle: an "a" typed during the second point of Segment 5 in the remanence pass
// ends the cycle there, with both DACs at 0 and no hysteresis pass.
TEST(Abort, InSegmentFiveOfTheFirstSeriesPassEndsTheCycle) {
  BenchContext<KeyAtLook> bench;
  bench.keyboard.at_look = 10;
  bench.keyboard.key = "a";
  RunState& s = bench.state;
  set_steps(s, {0, 100, 300, 500});
  set_strategy(s, "A", "S", "Z", "M");
  run_sample_cycle(bench.ctx);

  EXPECT_EQ(s.aborted, 1);
  EXPECT_EQ(s.pass_number, 2);
  EXPECT_EQ(bench.keyboard.looks, 10);
  EXPECT_EQ(bench.ports.acquisitions, 10);
  EXPECT_EQ(counts(s.remanence_table), (std::vector<int>{3, 1, 3, 1, 2}));
  EXPECT_EQ(counts(s.hysteresis_table), (std::vector<int>{0, 0, 0, 0, 0}));
  const Steps steps = applied_steps(bench.ports.decoder.commands, 18.3);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "off"), 1);
  EXPECT_EQ(steps.back(), "off");
  const auto& commands = bench.ports.decoder.commands;
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands.back().kind, FieldCommand::main);
  EXPECT_EQ(commands[commands.size() - 2].kind, FieldCommand::fine);
  EXPECT_EQ(bench.ports.decoder.main_value, 0);
  EXPECT_EQ(bench.ports.decoder.fine_value, 0);
}

// The remanence pass folds the remanence moments; the hysteresis pass stores fresh fields
// and hysteresis moments and folds those, leaving the remanence moments alone.
TEST(SeriesCycle, FoldsEachStoredValueOnce) {
  BenchContext<> bench;
  RunState& s = bench.state;
  set_steps(s, {0, 100, 300, 500});
  set_strategy(s, "A", "S", "Z", "M");
  bench.ports.pickup = scripted_moments(joined({// pass 1: remanence
                                                {10, 20, 30},
                                                {40},
                                                {-10, -20, -30},
                                                {-44},
                                                {12, 22, 32},
                                                // pass 2: hysteresis
                                                {100, 300, 500},
                                                {500, 300, 100},
                                                {-100, -300, -500},
                                                {-540, -320, -120},
                                                {140, 360, 580}}));
  run_sample_cycle(bench.ctx);

  EXPECT_EQ(s.aborted, 0);
  EXPECT_EQ(bench.ports.acquisitions, 26);
  EXPECT_EQ(counts(s.remanence_table), (std::vector<int>{3, 1, 3, 1, 3}));
  EXPECT_EQ(counts(s.hysteresis_table), (std::vector<int>{3, 3, 3, 3, 3}));
  const double k = 0.043;
  const PointTable& r = s.remanence_table;
  const PointTable& h = s.hysteresis_table;
  EXPECT_NEAR(r.moment[2][1], 42 * k, kTolerance);
  EXPECT_NEAR(r.moment[3][1], -11 * k, kTolerance);
  EXPECT_NEAR(r.moment[3][2], -21 * k, kTolerance);
  EXPECT_NEAR(r.moment[3][3], -31 * k, kTolerance);
  EXPECT_NEAR(h.moment[2][1], 520 * k, kTolerance);
  EXPECT_NEAR(h.moment[2][2], 310 * k, kTolerance);
  EXPECT_NEAR(h.moment[3][1], -120 * k, kTolerance);
  EXPECT_NEAR(h.moment[3][3], -540 * k, kTolerance);
  EXPECT_NEAR(h.field[2][1], 9149 / 18.3, 0.05);
  EXPECT_EQ(h.field[2][1], -h.field[4][1]);
  const Steps steps = applied_steps(bench.ports.decoder.commands, 18.3);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "off"), 2);
}

struct ShortRun {
  std::vector<float> steps;
  Steps applied;
};

class ShortSequence : public testing::TestWithParam<ShortRun> {};

// N of 0 or 1: only the extreme points of Segments 2 and 4 (v(0) is 0).
TEST_P(ShortSequence, MeasuresOnlyTheExtremePoints) {
  BenchContext<> bench;
  RunState& s = bench.state;
  set_steps(s, GetParam().steps);
  set_strategy(s, "H", "P", "Z", "Z");
  run_sample_cycle(bench.ctx);
  EXPECT_EQ(counts(s.hysteresis_table), (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(applied_steps(bench.ports.decoder.commands, 18.3), GetParam().applied);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ShortSequence,
                         testing::Values(ShortRun{{}, {"0", "0", "off"}},
                                         ShortRun{{500}, {"+500", "-500", "off"}}));

}  // namespace
