/*
 * Checks the holder correction and the symmetrization of a point. The parameterized cases give a
 * curve, a Segment and a point, and the corrected moment reveals which entry of the holder curve
 * was used and with which sign; Segments 4 and 5 reuse the positions of Segments 2 and 3. The
 * Symmetrization tests work directly on a PointTable, where a new value and its partner two
 * Segments earlier become a pair of equal size and opposite sign.
 */
#include "cycle/holder_correction.h"

#include <gtest/gtest.h>

#include "core/run_state.h"

namespace {

struct HolderCase {
  CurveKind kind;
  int segment;
  int point;
  int position;  // in the holder curve
  int sign;      // +1: the holder value is added back (Segments 4 and 5)
};

class HolderCorrection : public testing::TestWithParam<HolderCase> {};

// With N = 4 the holder record holds 3 hysteresis points per Segment 1..3 and remanence
// points 3 + 1 + 3; with N = 20 the last hysteresis position is 57.
TEST_P(HolderCorrection, UsesThePositionOfTheSameFieldWithTheSignOfItsSegment) {
  const HolderCase c = GetParam();
  RunState state;
  // Point 19 exists only with N = 20; the cases up to point 3 fit N = 4.
  state.step_count = c.point > 3 ? 20 : 4;
  state.holder_number = 2;
  // Each entry tells its own curve and position, so a wrong index changes the result: hysteresis
  // Segment 4, point 1 must give 1000 + 104, not the 1000 + 110 of a tenth position.
  for (int i = 1; i <= 60; ++i) {
    state.holder_hysteresis_moments[i] = static_cast<float>(100 + i);
    state.holder_remanence_moments[i] = static_cast<float>(300 + i);
  }
  const int holder = (c.kind == CurveKind::hysteresis ? 100 : 300) + c.position;
  EXPECT_EQ(correct_for_holder(state, c.kind, c.segment, c.point, 1000),
            static_cast<float>(1000 + c.sign * holder));
}

constexpr auto H = CurveKind::hysteresis;
constexpr auto R = CurveKind::remanence;
INSTANTIATE_TEST_SUITE_P(PositionsPerSegment, HolderCorrection,
                         testing::Values(HolderCase{H, 1, 1, 1, -1}, HolderCase{H, 1, 3, 3, -1},
                                         HolderCase{H, 2, 1, 4, -1}, HolderCase{H, 2, 3, 6, -1},
                                         HolderCase{H, 3, 1, 7, -1}, HolderCase{H, 3, 3, 9, -1},
                                         HolderCase{H, 4, 1, 4, +1}, HolderCase{H, 4, 3, 6, +1},
                                         HolderCase{H, 5, 1, 7, +1}, HolderCase{H, 5, 3, 9, +1},
                                         HolderCase{R, 1, 2, 2, -1}, HolderCase{R, 2, 1, 4, -1},
                                         HolderCase{R, 3, 1, 5, -1}, HolderCase{R, 3, 3, 7, -1},
                                         HolderCase{R, 4, 1, 4, +1}, HolderCase{R, 5, 2, 6, +1},
                                         HolderCase{H, 5, 19, 57, +1},
                                         HolderCase{R, 5, 19, 39, +1}));

TEST(HolderCorrection, WithoutAHolderTheMomentIsUnchanged) {
  RunState state;
  state.step_count = 4;
  // Filled with 7, so that using either curve would shift the moment.
  state.holder_hysteresis_moments.fill(7);
  state.holder_remanence_moments.fill(7);
  EXPECT_EQ(correct_for_holder(state, CurveKind::hysteresis, 4, 1, 12.5f), 12.5f);
  EXPECT_EQ(correct_for_holder(state, CurveKind::remanence, 3, 2, -3.25f), -3.25f);
}

TEST(Symmetrization, CombinesWithThePartnerReadBeforeItIsOverwritten) {
  PointTable table;
  table.moment[3][2] = 4;
  table.moment_error[3][2] = 0.2f;
  // The new value and the partner give (-6 - 4) / 2 = -5, and the partner becomes 5; the errors
  // are averaged, (0.4 + 0.2) / 2 = 0.3.
  symmetrize_point(table.moment, table.moment_error, 5, 2, -6, 0.4f);
  EXPECT_FLOAT_EQ(table.moment[5][2], -5);
  EXPECT_FLOAT_EQ(table.moment_error[5][2], 0.3f);
  EXPECT_FLOAT_EQ(table.moment[3][2], 5);
  EXPECT_FLOAT_EQ(table.moment_error[3][2], 0.3f);
  // Nothing else of the table moves.
  EXPECT_EQ(table.moment[5][1], 0);
  EXPECT_EQ(table.moment[3][1], 0);
  EXPECT_EQ(table.moment[5][0], 0);
}

TEST(Symmetrization, LeavesAnAntisymmetricPairUnchanged) {
  PointTable table;
  table.field[2][1] = 498.25f;
  table.field_spread[2][1] = 0.5f;
  symmetrize_point(table.field, table.field_spread, 4, 1, -498.25f, 0.5f);
  EXPECT_EQ(table.field[4][1], -498.25f);
  EXPECT_EQ(table.field[2][1], 498.25f);
  EXPECT_EQ(table.field_spread[4][1], 0.5f);
  EXPECT_EQ(table.field_spread[2][1], 0.5f);
}

}  // namespace
