// The crossings of a branch sampled coarsely for its steepness (steps of half its width
// and more, as around a hard magnet's coercive field): the value within its error of the
// true crossing wherever the steps fall, the error not much larger than the value's real
// distance from it, and the points' errors carried through.
#include "vsm-report/local_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kCrossing = -40, kWidth = 20;

// The descending branch 100 tanh((H + 40) / 20), exact, from +200 mT down to -200 mT in
// steps of step, every one shifted by offset.
std::vector<BranchPoint> branch(double step, double offset) {
  std::vector<BranchPoint> points;
  int line = 1;
  for (double h = 200; h >= -200; h -= step, ++line)
    points.push_back({h + offset, 100 * std::tanh((h + offset - kCrossing) / kWidth), 0, 0, line});
  return points;
}

TEST(LocalFit, TheQuarticsAboutTheCrossingHoldItWithAnErrorOfItsOwnSize) {
  for (const double step : {10.0, 15.0}) {  // half and three quarters of the width
    SCOPED_TRACE(step);
    double bias_squares = 0, model_squares = 0;
    for (double offset = 0; offset < step; offset += step / 14) {
      SCOPED_TRACE(offset);
      const auto c = field_at_zero_moment(branch(step, offset));
      ASSERT_TRUE(c);
      EXPECT_EQ(fit_name(*c), "quartics through 2 x 5 of 6 points");
      EXPECT_EQ(c->last_line - c->first_line, 5);
      EXPECT_EQ(c->statistical, 0);  // points without errors
      const double bias = c->value - kCrossing;
      EXPECT_LE(std::fabs(bias), 2 * c->model);
      bias_squares += bias * bias;
      model_squares += c->model * c->model;
    }
    // Wherever the steps fall the model error stays within 4 times the real error (the
    // cubic's half distance to the shifted cubics was 4.2 times its larger one at 10 mT).
    EXPECT_LT(std::sqrt(model_squares), 4 * std::sqrt(bias_squares));
  }
}

TEST(LocalFit, ThePointsErrorsAreCarriedThroughTheMeanOfTheQuartics) {
  std::vector<BranchPoint> points = branch(10, 3.3);
  for (BranchPoint& p : points) p.field_sigma = 0.01;
  const auto c = field_at_zero_moment(points);
  ASSERT_TRUE(c);
  // Each field's error moves the crossing by a weight of the order of 1; six points carry it.
  EXPECT_GT(c->statistical, 0.005);
  EXPECT_LT(c->statistical, 0.05);
  // 0.5 uAm2 is 0.1 mT at the crossing, for each of the points the mean leans on.
  for (BranchPoint& p : points) p.moment_sigma = 0.5;
  const double with_moments = field_at_zero_moment(points)->statistical;
  EXPECT_GT(with_moments, 0.05);
  EXPECT_LT(with_moments, 0.2);
}

// A later step that reads the same field as one next to the crossing (the magnet's poles
// bring it back there) is that field measured again: the fits go through the two points'
// mean, as centred as without it, and their scatter is in its error.
TEST(LocalFit, AFieldMeasuredAgainIsOnePointOfTheBranch) {
  std::vector<BranchPoint> points = branch(10, 3.3);
  for (BranchPoint& p : points) p.moment_sigma = 0.05;
  const auto once = field_at_zero_moment(points);
  ASSERT_TRUE(once);
  // The point just above the crossing, measured again 0.4 higher.
  std::size_t above = 0;
  while (points[above + 1].moment > 0) ++above;
  BranchPoint again = points[above];
  again.moment += 0.4;
  again.line = 100;
  points.push_back(again);
  const auto twice = field_at_zero_moment(points);
  ASSERT_TRUE(twice);
  EXPECT_EQ(fit_name(*twice), fit_name(*once));
  EXPECT_LT(std::fabs(twice->value - kCrossing), 2 * std::hypot(twice->statistical, twice->model));
  // The mean moves by 0.2 and is worth 0.2: the crossing moves and widens by that much
  // through the branch's slope (5 uAm2 per mT there), not by a bracket's width.
  EXPECT_GT(twice->statistical, once->statistical);
  EXPECT_LT(std::hypot(twice->statistical, twice->model), 0.2);
}

}  // namespace
