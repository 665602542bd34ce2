// The Preisach model against a brute-force one: a dense crowd of rectangular hysterons
// drawn from the same distributions, switched one by one, must follow the same branches
// through any history; the branches are the documented distributions integrated
// independently, to ten digits. Then what the continuous distribution brings: smooth
// branches, and the Preisach memory rules exactly.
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
  if (spread <= 0 || high <= low) return {{std::max(0.0, centre), 1.0}};
  std::vector<std::pair<double, double>> points;
  const double width = (high - low) / parts;
  for (int i = 0; i < parts; ++i) {
    const double from = low + i * width;
    points.push_back({from + width / 2, normal_cdf((from + width - centre) / spread) -
                                            normal_cdf((from - centre) / spread)});
  }
  return points;
}

// Hysterons one by one, on a fine grid of each distribution. The two grids' steps are in
// about the golden ratio, so that the crowd's switching fields (sums of the two) spread
// evenly instead of piling up on a coarser lattice: its branches are then within 1e-4 of
// the continuous distributions'. The interaction count is even: no hysteron lies on the
// line u = 0, whose demagnetised state would be a coin toss of rounding.
class HysteronCrowd {
 public:
  explicit HysteronCrowd(const Distribution& d) {
    constexpr int coercive_parts = 618;
    constexpr int interaction_parts = 1000;
    const bool one_coercive = d.coercive_spread_mt <= 0;
    const bool no_interaction = d.interaction_spread_mt <= 0;
    // With one axis a single point, the other alone is finer.
    constexpr int alone = 100000;
    const auto c = sampled(d.coercive_field_mt, d.coercive_spread_mt,
                           std::max(0.0, d.coercive_field_mt - 4 * d.coercive_spread_mt),
                           d.coercive_field_mt + 4 * d.coercive_spread_mt,
                           no_interaction ? alone : coercive_parts);
    const auto u = sampled(0, d.interaction_spread_mt, -4 * d.interaction_spread_mt,
                           4 * d.interaction_spread_mt, one_coercive ? alone : interaction_parts);
    crowd_.reserve(c.size() * u.size());
    double total = 0;
    for (const auto& [coercive, coercive_weight] : c) {
      for (const auto& [interaction, interaction_weight] : u) {
        // Demagnetised: a single hysteron on the line itself half and half.
        const double state = interaction < 0 ? 1 : (interaction > 0 ? -1 : 0);
        crowd_.push_back({interaction + coercive, interaction - coercive,
                          coercive_weight * interaction_weight, state});
        total += crowd_.back().weight;
      }
    }
    for (Hysteron& h : crowd_) {
      h.weight /= total;
      sum_ += h.weight * h.state;
    }
    by_up_ = Buckets(crowd_, &Hysteron::up);
    by_down_ = Buckets(crowd_, &Hysteron::down);
  }

  // At the last field every hysteron that switches up at or below it is up and every one
  // that switches down at or above it is down, so a rise only switches those whose up
  // field lies between the two fields, a fall those whose down field does.
  double apply(double field_mt) {
    if (field_mt > last_mt_) {
      by_up_.visit(last_mt_, field_mt, [&](Hysteron& h) {
        if (h.up > last_mt_ && h.up <= field_mt) set(h, 1);
      });
    } else if (field_mt < last_mt_) {
      by_down_.visit(field_mt, last_mt_, [&](Hysteron& h) {
        if (h.down >= field_mt && h.down < last_mt_) set(h, -1);
      });
    }
    last_mt_ = field_mt;
    return sum_;
  }

 private:
  struct Hysteron {
    double up, down, weight, state;
  };

  // The crowd in buckets of one of its switching fields, so that a step of the field looks
  // only at the hysterons near the fields it passes.
  class Buckets {
   public:
    Buckets() = default;
    Buckets(std::vector<Hysteron>& crowd, double Hysteron::*field) : crowd_(&crowd) {
      low_ = high_ = crowd.front().*field;
      for (const Hysteron& h : crowd) {
        low_ = std::min(low_, h.*field);
        high_ = std::max(high_, h.*field);
      }
      start_.assign(count + 1, 0);
      for (const Hysteron& h : crowd) ++start_[bucket(h.*field) + 1];
      for (int b = 0; b < count; ++b) start_[b + 1] += start_[b];
      std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
      members_.resize(crowd.size());
      for (std::size_t i = 0; i < crowd.size(); ++i) members_[next[bucket(crowd[i].*field)]++] = i;
    }
    // Calls f for every hysteron whose field may lie in [from, to], and some more.
    template <class F>
    void visit(double from, double to, const F& f) {
      for (std::size_t k = start_[bucket(from)]; k < start_[bucket(to) + 1]; ++k)
        f((*crowd_)[members_[k]]);
    }

   private:
    static constexpr int count = 4096;
    int bucket(double x) const {
      if (high_ <= low_) return 0;
      return std::clamp(static_cast<int>((x - low_) / (high_ - low_) * count), 0, count - 1);
    }
    std::vector<Hysteron>* crowd_ = nullptr;
    double low_ = 0, high_ = 0;
    std::vector<std::size_t> start_, members_;
  };

  void set(Hysteron& h, double state) {
    sum_ += h.weight * (state - h.state);
    h.state = state;
  }

  std::vector<Hysteron> crowd_;
  Buckets by_up_, by_down_;
  double sum_ = 0;
  double last_mt_ = 0;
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
      // A coercive axis held as a histogram of 24 cells is off by 8e-4 to 6e-3 here.
      ASSERT_NEAR(model.apply(field), crowd.apply(field), 2e-4);
      EXPECT_EQ(model.magnetisation(), model.apply(field));  // the same field again
    }
  }
}

// The documented distributions integrated once more, by Simpson's rule over the coercive
// fields: the weight of hysterons of interaction field in [down + c, up - c] (or in
// [0, up - c] for the first magnetisation curve), c up to where that interval closes.
class SimpsonIntegral {
 public:
  explicit SimpsonIntegral(const Distribution& d) : d_(d) {}

  double switched_between(double up_mt, double down_mt) const {
    return integral((up_mt - down_mt) / 2, [&](double c) {
      return interaction_below(up_mt - c) - interaction_below(down_mt + c);
    });
  }
  // Odd in the field.
  double virgin(double field_mt) const {
    const double a = std::abs(field_mt);
    return std::copysign(2 * integral(a, [&](double c) { return interaction_below(a - c) - 0.5; }),
                         field_mt);
  }

 private:
  double interaction_below(double t_mt) const {
    const double s = d_.interaction_spread_mt;
    if (t_mt <= -4 * s) return 0;
    if (t_mt >= 4 * s) return 1;
    return (normal_cdf(t_mt / s) - normal_cdf(-4)) / (normal_cdf(4) - normal_cdf(-4));
  }
  template <class F>
  double integral(double to_mt, const F& f) const {
    const double centre = d_.coercive_field_mt;
    const double spread = d_.coercive_spread_mt;
    const double low = std::max(0.0, centre - 4 * spread);
    const double high = std::min(centre + 4 * spread, to_mt);
    if (high <= low) return 0;
    const double norm = normal_cdf(4) - normal_cdf((low - centre) / spread);
    const auto density = [&](double c) {
      const double z = (c - centre) / spread;
      return std::exp(-z * z / 2) / (std::sqrt(2 * std::numbers::pi) * spread * norm);
    };
    constexpr int intervals = 20000;
    const double h = (high - low) / intervals;
    double sum = 0;
    for (int i = 0; i <= intervals; ++i) {
      const double c = low + i * h;
      sum += (i == 0 || i == intervals ? 1 : (i % 2 ? 4 : 2)) * density(c) * f(c);
    }
    return sum * h / 3;
  }

  Distribution d_;
};

TEST(PreisachModel, BranchesAreTheDistributionsIntegratedToTenDigits) {
  const Case cases[] = {kCases[0], kCases[1], kCases[4], {"wide interaction", {30, 5, 20}, 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SimpsonIntegral simpson(c.distribution);
    const double saturating = PreisachModel(c.distribution).saturating_field_mt();
    for (double f = -0.9; f < 1; f += 0.15) {
      const double field = f * c.reach_mt;
      SCOPED_TRACE(field);
      PreisachModel model(c.distribution);
      EXPECT_NEAR(model.apply(field), simpson.virgin(field), 1e-10);
      model.apply(saturating);
      const double descending = model.apply(field);
      EXPECT_NEAR(descending, 1 - 2 * simpson.switched_between(saturating, field), 1e-10);
      // Back up from there to halfway between the field and saturation: a minor loop.
      const double up = (field + saturating) / 2;
      EXPECT_NEAR(model.apply(up), descending + 2 * simpson.switched_between(up, field), 1e-10);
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
