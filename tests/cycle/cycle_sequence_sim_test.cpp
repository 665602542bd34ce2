// The fields a whole cycle applies to the simulated magnet, read back from the port writes,
// and the points it stores, for each CycleStrategy.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cycle/cycle_engine.h"
#include "support/sim_rig.h"

namespace {

using Steps = std::vector<std::string>;

Steps joined(std::initializer_list<Steps> parts) {
  Steps all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// N = 4 (0, 100, 300, 500). "0" is a call of zero_field: for a step of 0 and after every
// remanence point.
const Steps kRemanencePass = {"0", "0", "+100", "0", "+300", "0", "+500", "0",
                              "0", "0", "-100", "0", "-300", "0", "-500", "0",
                              "0", "0", "+100", "0", "+300", "0", "off"};
const Steps kHysteresisPass = {"0",    "+100", "+300", "+500", "+300", "+100", "0",    "-100",
                               "-300", "-500", "-300", "-100", "0",    "+100", "+300", "off"};
const Steps kParallelPass = {"0",    "0",    "+100", "0",    "+300", "0",    "+500", "0",    "+300",
                             "+100", "0",    "0",    "-100", "0",    "-300", "0",    "-500", "0",
                             "-300", "-100", "0",    "0",    "+100", "0",    "+300", "0",    "off"};

struct SequenceCase {
  const char* name;
  const char* kind;
  const char* order;
  const char* start;
  const char* turn;
  std::vector<float> steps;
  Steps applied;
  std::vector<int> hysteresis_counts;
  std::vector<int> remanence_counts;
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

class CycleSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(CycleSequence, AppliesTheFieldsAndStoresThePoints) {
  const SequenceCase& c = GetParam();
  SimRig rig;
  RunState& s = rig.state;
  s.step_count = static_cast<float>(c.steps.size());
  for (std::size_t i = 0; i < c.steps.size(); ++i) s.step_values[i + 1] = c.steps[i];
  s.cycle_kind = c.kind;
  s.cycle_order = c.order;
  s.cycle_start = c.start;
  s.cycle_turn = c.turn;
  // Counts left by an earlier Sample are reset.
  for (int seg = 1; seg <= 5; ++seg) {
    s.hysteresis_table.moment[seg][0] = 7;
    s.remanence_table.moment[seg][0] = 7;
  }
  rig.sim.mount_sample("FERRITA", 0);
  run_sample_cycle(rig.ctx);

  EXPECT_EQ(applied_steps(rig.ports.decoder.commands, 18.3), c.applied);
  const auto counts = [](const PointTable& t) {
    return std::vector<int>{t.count(1), t.count(2), t.count(3), t.count(4), t.count(5)};
  };
  EXPECT_EQ(counts(s.hysteresis_table), c.hysteresis_counts);
  EXPECT_EQ(counts(s.remanence_table), c.remanence_counts);
  EXPECT_EQ(s.aborted, 0);
  EXPECT_EQ(rig.sim.main_dac_code(), 0);
  EXPECT_EQ(rig.sim.fine_dac_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, CycleSequence,
    testing::Values(SequenceCase{"Parallel",
                                 "A",
                                 "P",
                                 "Z",
                                 "M",
                                 {0, 100, 300, 500},
                                 kParallelPass,
                                 {3, 3, 3, 3, 3},
                                 {3, 1, 3, 1, 3}},
                    SequenceCase{"Remanence",
                                 "R",
                                 "P",
                                 "Z",
                                 "M",
                                 {0, 100, 300, 500},
                                 kRemanencePass,
                                 {0, 0, 0, 0, 0},
                                 {3, 1, 3, 1, 3}},
                    // An "S" left from an earlier configuration makes no second pass.
                    SequenceCase{"HysteresisWithStaleSeries",
                                 "H",
                                 "S",
                                 "Z",
                                 "M",
                                 {0, 100, 300, 500},
                                 kHysteresisPass,
                                 {3, 3, 3, 3, 3},
                                 {0, 0, 0, 0, 0}},
                    // Remanence pass, then hysteresis pass; the DACs go to 0 after each.
                    SequenceCase{"Series",
                                 "A",
                                 "S",
                                 "Z",
                                 "M",
                                 {0, 100, 300, 500},
                                 joined({kRemanencePass, kHysteresisPass}),
                                 {3, 3, 3, 3, 3},
                                 {3, 1, 3, 1, 3}},
                    // No Segment 1: the first field is +v(N). With N = 4 the sign changes only at
                    // the last points of Segments 3 and 5, so the turn shortens nothing.
                    SequenceCase{"StartAtMaximumTurnAtZero",
                                 "H",
                                 "P",
                                 "M",
                                 "Z",
                                 {0, 100, 300, 500},
                                 Steps(kHysteresisPass.begin() + 3, kHysteresisPass.end()),
                                 {0, 3, 3, 3, 3},
                                 {0, 0, 0, 0, 0}},
                    // The ferrite (Hc 5 mT) has turned at -10 mT: Segment 3 ends one point later,
                    // at -100 mT; Segment 5 likewise at +100 mT; Segment 4 still starts at -500 mT.
                    SequenceCase{
                        "TurnAtZeroShortensSegmentsThreeAndFive",
                        "H",
                        "P",
                        "Z",
                        "Z",
                        {0, 10, 100, 300, 500},
                        {"0", "+10", "+100", "+300", "+500", "+300", "+100", "+10", "0", "-10",
                         "-100", "-500", "-300", "-100", "-10", "0", "+10", "+100", "off"},
                        {4, 4, 3, 4, 3},
                        {0, 0, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
