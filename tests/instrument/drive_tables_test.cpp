#include "instrument/drive_tables.h"

#include <gtest/gtest.h>

#include <array>

#include "core/run_state.h"

namespace {

TEST(DriveTables, DriveWaveformRisesToItsPeakAtPoint8AndEndsAtRest) {
  RunState state;
  fill_drive_tables(state);
  const std::array<float, 17> expected = {0,   9,   35,  74,  120, 166, 205, 231, 240,
                                          231, 205, 166, 120, 74,  35,  9,   0};
  EXPECT_EQ(state.drive_table, expected);
}

// Phase 0 at point 1, 22.5 degrees per point; the angles are single precision, so the
// zeros of the tables are only near zero.
TEST(DriveTables, SineAndCosineTablesStepByOneSixteenthOfACycle) {
  RunState state;
  fill_drive_tables(state);
  EXPECT_EQ(state.sine_table[0], 0);  // position 0 is not used
  EXPECT_EQ(state.cosine_table[0], 0);
  const struct {
    int i;
    float sine, cosine;
  } points[] = {{1, 0, 1},
                {2, 0.3826834f, 0.9238795f},
                {3, 0.7071068f, 0.7071068f},
                {5, 1, 0},
                {9, 0, -1},
                {13, -1, 0},
                {14, -0.9238795f, 0.3826834f},
                {16, -0.3826834f, 0.9238795f}};
  for (const auto& p : points) {
    EXPECT_NEAR(state.sine_table[p.i], p.sine, 1e-6) << p.i;
    EXPECT_NEAR(state.cosine_table[p.i], p.cosine, 1e-6) << p.i;
  }
  EXPECT_EQ(state.sine_table[1], 0);
  EXPECT_EQ(state.cosine_table[1], 1);
  EXPECT_EQ(state.sine_table[5], 1);
  EXPECT_EQ(state.cosine_table[9], -1);
  // cos of the single-precision 90 degrees is -4.37e-8, not 0.
  EXPECT_NE(state.cosine_table[5], 0);
  EXPECT_LT(std::abs(state.cosine_table[5]), 1e-7);
}

}  // namespace
