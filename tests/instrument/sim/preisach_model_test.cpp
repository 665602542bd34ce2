// The Preisach model against a brute-force one: a dense crowd of rectangular hysterons
// drawn from the same distributions, switched one by one, must follow the same branches
// through any history. Then what the continuous distribution brings: smooth branches, and
// the Preisach memory rules exactly.
#include "instrument/sim/preisach_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Distribution = PreisachModel::Distribution;

double normal_cdf(double x) {
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Midpoints of `parts` equal parts of [low, high], each weighted by what a normal of
// (centre, spread) holds over it; one point for no spread.
std::vector<std::pair<double, double>> sampled(double centre, double spread, double low,
                                               double high, int parts) {
  if (spread <= 0 || high <= low) return {{centre, 1.0}};
  std::vector<std::pair<double, double>> points;
  const double width = (high - low) / parts;
  for (int i = 0; i < parts; ++i) {
    const double from = low + i * width;
    points.push_back({from + width / 2, normal_cdf((from + width - centre) / spread) -
                                            normal_cdf((from - centre) / spread)});
  }
  return points;
}

// Hysterons one by one. The coercive axis is cut in the model's 24 cells, each spread
// evenly over its width; the interaction axis is a fine grid of the normal.
class HysteronCrowd {
 public:
  explicit HysteronCrowd(const Distribution& d) {
    const double low = std::max(0.0, d.coercive_field_mt - 4 * d.coercive_spread_mt);
    const double high = d.coercive_field_mt + 4 * d.coercive_spread_mt;
    const auto cells = sampled(d.coercive_field_mt, d.coercive_spread_mt, low, high,
                               PreisachModel::coercive_cells);
    const double cell_width = (high - low) / PreisachModel::coercive_cells;
    const auto u = sampled(0, d.interaction_spread_mt, -4 * d.interaction_spread_mt,
                           4 * d.interaction_spread_mt, 1000);
    // Each cell's weight in even parts of its width.
    const int parts = cells.size() == 1 ? 1 : (u.size() == 1 ? 1000 : 12);
    for (const auto& [centre, cell_weight] : cells) {
      for (int k = 0; k < parts; ++k) {
        const double coercive = centre + ((k + 0.5) / parts - 0.5) * cell_width;
        for (const auto& [interaction, interaction_weight] : u) {
          up_.push_back(interaction + coercive);
          down_.push_back(interaction - coercive);
          weight_.push_back(cell_weight * interaction_weight / parts);
          // Demagnetised: those on the line itself half and half.
          state_.push_back(interaction < 0 ? 1 : (interaction > 0 ? -1 : 0));
        }
      }
    }
    double total = 0;
    for (const double w : weight_) total += w;
    for (double& w : weight_) w /= total;
  }

  double apply(double field_mt) {
    double sum = 0;
    for (std::size_t i = 0; i < state_.size(); ++i) {
      if (field_mt >= up_[i]) {
        state_[i] = 1;
      } else if (field_mt <= down_[i]) {
        state_[i] = -1;
      }
      sum += weight_[i] * state_[i];
    }
    return sum;
  }

 private:
  std::vector<double> up_, down_, weight_, state_;
};

struct Case {
  const char* name;
  Distribution distribution;
  double reach_mt;  // beyond every switching field
};

const Case kCases[] = {
    {"medium", {50, 10, 10}, 140},          {"soft, cut at no coercive field", {1, 0.3, 0.5}, 5},
    {"one coercive field", {30, 0, 5}, 60}, {"no interaction", {30, 5, 0}, 60},
    {"mostly interaction", {5, 2, 8}, 50},
};

// Rises and falls of every kind, scaled to the distribution: the first magnetisation
// curve, minor loops inside minor loops, loops closed by a larger excursion, a return past
// the first turning field's mirror, saturation both ways, then decaying random swings.
std::vector<double> history(double reach) {
  std::vector<double> fields;
  for (const double f : {0.3, 0.55, 0.2, 0.45, 0.3,  0.4,  0.35, 0.6, -0.1,  0.25, -0.7,  0.5, -0.2,
                         0.1, 0.5,  0.8, -0.4, -0.3, -0.5, 1.0,  0.0, -0.45, 0.15, -0.45, -1.0})
    fields.push_back(f * reach);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> swing(-1, 1);
  double amplitude = reach;
  for (int i = 0; i < 30; ++i, amplitude *= 0.9) fields.push_back(amplitude * swing(random));
  return fields;
}

TEST(PreisachModel, FollowsTheSameBranchesAsEachHysteronSwitchedAlone) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PreisachModel model(c.distribution);
    HysteronCrowd crowd(c.distribution);
    for (const double field : history(c.reach_mt)) {
      SCOPED_TRACE(field);
      // The crowd's interaction grid is 1/125 of a spread: it is off by up to half the
      // weight of a grid step where the branch is steepest, 7e-4 for one coercive field.
      ASSERT_NEAR(model.apply(field), crowd.apply(field), 1e-3);
      EXPECT_EQ(model.magnetisation(), model.apply(field));  // the same field again
    }
  }
}

TEST(PreisachModel, BranchesAreSmoothNotStaircases) {
  // Over 0.01 mT the descending branch of the medium magnet moves by no more than its
  // steepest slope allows: 2 x the density of (interaction - coercive) at its middle.
  PreisachModel model({50, 10, 10});
  const double step = 0.01;
  const double steepest = 2 / (std::sqrt(2 * std::numbers::pi) * std::hypot(10.0, 10.0));
  double largest = 0;
  double previous = (model.apply(200), model.apply(0));
  for (double h = -step; h > -100; h -= step) {
    model.apply(200);
    const double m = model.apply(h);
    largest = std::max(largest, previous - m);
    previous = m;
  }
  EXPECT_LT(largest, 1.02 * steepest * step);
  EXPECT_GT(largest, 0.9 * steepest * step);
}

TEST(PreisachModel, MemoryRules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double r = c.reach_mt;
    PreisachModel model(c.distribution);
    EXPECT_EQ(model.apply(0), 0);
    EXPECT_EQ(model.apply(model.saturating_field_mt()), 1);
    EXPECT_NEAR(model.apply(-model.saturating_field_mt()), -1, 1e-12);
    // Return-point memory: a minor loop from a turning field comes back to its value.
    const double at_turn = model.apply(0.2 * r);
    model.apply(-0.1 * r);
    model.apply(0.1 * r);
    model.apply(-0.05 * r);
    EXPECT_NEAR(model.apply(0.2 * r), at_turn, 1e-12);
    // Wiping out: past the loop's turning field the branch is the one without the loop.
    const double past = model.apply(0.3 * r);
    PreisachModel direct(c.distribution);
    direct.apply(-model.saturating_field_mt());
    EXPECT_NEAR(direct.apply(0.3 * r), past, 1e-12);
    // The first magnetisation curve is odd in the field, and demagnetising restores it.
    model.demagnetise();
    EXPECT_EQ(model.magnetisation(), 0);
    const double up = model.apply(0.4 * r);
    model.demagnetise();
    EXPECT_NEAR(model.apply(-0.4 * r), -up, 1e-12);
  }
}

}  // namespace
