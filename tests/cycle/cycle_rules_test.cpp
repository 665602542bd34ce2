/*
 * Checks which curves a pass measures and when a segment has reached its turn. Both answers are
 * read from a RunState alone: kind, order and pass number select the curves, and the moments
 * stored for a point decide the turn. Each table row fills a fresh state, so no case depends on
 * another.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/run_state.h"
#include "cycle/cycle_engine.h"

namespace {

RunState strategy(std::string kind, std::string order, float pass) {
  RunState state;
  state.cycle_kind = std::move(kind);
  state.cycle_order = std::move(order);
  state.pass_number = pass;
  return state;
}

struct KindCase {
  const char* kind;
  const char* order;
  float pass;
  bool hysteresis;
  bool remanence;
};

class CurveKinds : public testing::TestWithParam<KindCase> {};

// The pass number matters only for "A" with "S": pass 1 wants remanence alone and pass 2
// hysteresis alone. With "A" and "P" both are wanted in either pass.
TEST_P(CurveKinds, FollowKindOrderAndPass) {
  const KindCase c = GetParam();
  const RunState state = strategy(c.kind, c.order, c.pass);
  EXPECT_EQ(hysteresis_wanted(state), c.hysteresis);
  EXPECT_EQ(remanence_wanted(state), c.remanence);
}

// The order matters only for kind "A"; an "S" left over from an earlier configuration does
// not make an "H" or "R" cycle a series cycle.
INSTANTIATE_TEST_SUITE_P(
    Strategies, CurveKinds,
    testing::Values(KindCase{"H", "S", 1, true, false}, KindCase{"H", "P", 2, true, false},
                    KindCase{"R", "S", 1, false, true}, KindCase{"R", "S", 2, false, true},
                    KindCase{"A", "P", 1, true, true}, KindCase{"A", "P", 2, true, true},
                    KindCase{"A", "S", 1, false, true}, KindCase{"A", "S", 2, true, false}));

// Both moments are given even when one kind is measured, so a case can show that the other is
// ignored: for "H" in Segment 3, a hysteresis moment of 0 with a remanence moment of -9 is no
// turn.
struct TurnCase {
  const char* kind;
  const char* order;
  float pass;
  int segment;
  float hysteresis_moment;
  float remanence_moment;
  bool turned;
};

class TurnTest : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, LooksAtTheStoredMomentsOfThePoint) {
  const TurnCase c = GetParam();
  RunState state = strategy(c.kind, c.order, c.pass);
  state.hysteresis_table.moment[c.segment][2] = c.hysteresis_moment;
  state.remanence_table.moment[c.segment][2] = c.remanence_moment;
  EXPECT_EQ(turn_reached(state, c.segment, 2), c.turned);
  // Only point 2 carries the moments.
  EXPECT_FALSE(turn_reached(state, c.segment, 1));
}

// The same pair of moments can give different answers. In Segment 3, 1 and -1 are no turn in
// parallel, a turn in series pass 1, where the remanence -1 decides, and no turn in pass 2, where
// the hysteresis 1 does. Negative zero compares equal to zero, so it is no turn either.
INSTANTIATE_TEST_SUITE_P(
    Strategies, TurnTest,
    testing::Values(
        // Segment 3 turns below zero, Segment 5 above; exactly 0 never turns.
        TurnCase{"H", "P", 1, 3, -0.5f, 0, true}, TurnCase{"H", "P", 1, 3, 0, -9, false},
        TurnCase{"H", "S", 1, 5, 0.5f, 0, true}, TurnCase{"H", "P", 1, 5, -0.5f, 0, false},
        TurnCase{"H", "P", 1, 3, -0.0f, 0, false}, TurnCase{"H", "P", 1, 5, 0, 0, false},
        TurnCase{"R", "P", 1, 3, 0, -1, true}, TurnCase{"R", "P", 1, 3, -1, 1, false},
        TurnCase{"R", "S", 1, 5, 0, 2, true},
        // Parallel: both kinds must have turned.
        TurnCase{"A", "P", 1, 3, -1, -1, true}, TurnCase{"A", "P", 1, 3, -1, 1, false},
        TurnCase{"A", "P", 1, 3, 1, -1, false}, TurnCase{"A", "P", 1, 5, 1, 1, true},
        // Series: the kind of the pass decides.
        TurnCase{"A", "S", 1, 3, 1, -1, true}, TurnCase{"A", "S", 1, 3, -1, 1, false},
        TurnCase{"A", "S", 2, 3, -1, 1, true}, TurnCase{"A", "S", 2, 3, 1, -1, false},
        TurnCase{"A", "S", 2, 5, 1, -1, true}));

// Index 0 holds the number of points, here 1. It is not below zero, so a question about point 0,
// before anything is measured, is answered with no turn.
TEST(TurnTest, PointZeroOfSegmentThreeIsTheCountAndNeverTurns) {
  RunState state = strategy("H", "P", 1);
  state.hysteresis_table.moment[3][0] = 1;
  EXPECT_FALSE(turn_reached(state, 3, 0));
}

}  // namespace
