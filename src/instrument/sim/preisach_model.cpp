#include "instrument/sim/preisach_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// A hysteron with coercive field c and interaction field u switches up at u + c and down
// at u - c. Its state follows from the history alone: after the turning fields t1, t2,
// ..., each branch from a turning field changes the state of exactly the hysterons whose
// switching fields lie between that turning field and the present one, so the
// magnetisation is the one at the branch's turning field plus twice the weight switched
// since (switched_between). Turning fields whose loops a later field closes are wiped out.
//
// That weight is an integral over c of the coercive density times a difference of the
// interaction distribution function at two arguments, each of which is cut flat beyond
// the interaction cut. Between the points where an argument reaches the cut the integrand
// is analytic; where neither argument is inside the cut it is the coercive density times
// a constant, a difference of the coercive distribution function.

namespace {
constexpr double cut_at_deviations = 4;
// Nested loops a history leaves open at once: a field zeroed in a few passes leaves one
// turn per pass until the next step wipes them out.
constexpr std::size_t reserved_turns = 64;

double normal_cdf(double x) {
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normal_density(double x) {
  return std::exp(-0.5 * x * x) / std::sqrt(2 * std::numbers::pi);
}

// Gauss-Legendre rules of 1 to max_nodes nodes on [-1, 1]. A piece of the integrand spans
// at most 8 spreads of both distributions (11.3 in the combined measure); the node count
// below keeps the error of such a piece below 1e-11, and of a narrower one less still.
constexpr int max_nodes = 24;

int nodes_for(double spread_widths) {
  return std::clamp(static_cast<int>(std::ceil(5 + 1.6 * spread_widths)), 4, max_nodes);
}

struct Rules {
  std::array<std::array<double, max_nodes>, max_nodes + 1> node{};
  std::array<std::array<double, max_nodes>, max_nodes + 1> weight{};

  Rules() {
    for (int n = 1; n <= max_nodes; ++n) {
      for (int i = 0; i < n; ++i) {
        // Newton's method on the Legendre polynomial of degree n from an estimate of its
        // i-th root.
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double derivative = 1;
        for (int iteration = 0; iteration < 100; ++iteration) {
          double below = 1;
          double p = x;
          for (int k = 2; k <= n; ++k) {
            const double next = ((2 * k - 1) * x * p - (k - 1) * below) / k;
            below = p;
            p = next;
          }
          derivative = n * (x * p - below) / (x * x - 1);
          const double step = p / derivative;
          x -= step;
          if (std::abs(step) < 1e-16) break;
        }
        node[n][i] = x;
        weight[n][i] = 2 / ((1 - x * x) * derivative * derivative);
      }
    }
  }
};

const Rules& rules() {
  static const Rules computed;
  return computed;
}

template <class Integrand>
double gauss_legendre(double from, double to, int nodes, const Integrand& f) {
  const Rules& r = rules();
  const double half = (to - from) / 2;
  const double middle = (to + from) / 2;
  double sum = 0;
  for (int i = 0; i < nodes; ++i) sum += r.weight[nodes][i] * f(middle + half * r.node[nodes][i]);
  return sum * half;
}
}  // namespace

PreisachModel::PreisachModel(const Distribution& d, std::pmr::memory_resource* memory)
    : interaction_spread_mt_(std::max(0.0, d.interaction_spread_mt)),
      interaction_cut_mt_(cut_at_deviations * interaction_spread_mt_),
      turns_(memory) {
  turns_.reserve(reserved_turns);
  if (interaction_spread_mt_ > 0) {
    below_cut_ = normal_cdf(-cut_at_deviations);
    cut_normaliser_ = 1 - 2 * below_cut_;
  }
  const double low = std::max(0.0, d.coercive_field_mt - cut_at_deviations * d.coercive_spread_mt);
  const double high = d.coercive_field_mt + cut_at_deviations * d.coercive_spread_mt;
  if (d.coercive_spread_mt <= 0 || high <= low) {
    coercive_low_mt_ = coercive_high_mt_ = std::max(0.0, d.coercive_field_mt);
  } else {
    coercive_low_mt_ = low;
    coercive_high_mt_ = high;
    coercive_centre_mt_ = d.coercive_field_mt;
    coercive_spread_mt_ = d.coercive_spread_mt;
    coercive_below_low_ = normal_cdf((low - d.coercive_field_mt) / d.coercive_spread_mt);
    coercive_normaliser_ = normal_cdf(cut_at_deviations) - coercive_below_low_;
    const double interaction_term =
        interaction_spread_mt_ > 0 ? 1 / (interaction_spread_mt_ * interaction_spread_mt_) : 0;
    curvature_per_mt_ =
        std::sqrt(1 / (d.coercive_spread_mt * d.coercive_spread_mt) + interaction_term);
  }
  saturating_field_mt_ = 1 + coercive_high_mt_ + interaction_cut_mt_;
}

double PreisachModel::interaction_fraction_below(double t_mt) const {
  if (t_mt < -interaction_cut_mt_) return 0;
  if (t_mt >= interaction_cut_mt_) return 1;
  return (normal_cdf(t_mt / interaction_spread_mt_) - below_cut_) / cut_normaliser_;
}

double PreisachModel::coercive_fraction_below(double c_mt) const {
  if (c_mt <= coercive_low_mt_) return 0;
  if (c_mt >= coercive_high_mt_) return 1;
  return (normal_cdf((c_mt - coercive_centre_mt_) / coercive_spread_mt_) - coercive_below_low_) /
         coercive_normaliser_;
}

double PreisachModel::coercive_density(double c_mt) const {
  return normal_density((c_mt - coercive_centre_mt_) / coercive_spread_mt_) /
         (coercive_spread_mt_ * coercive_normaliser_);
}

double PreisachModel::over_coercive(double to_mt, double up_mt, double down_mt,
                                    bool from_demagnetised) const {
  to_mt = std::min(to_mt, coercive_high_mt_);
  if (to_mt <= coercive_low_mt_) return 0;
  const double cut = interaction_cut_mt_;
  const auto integrand = [&](double c) {
    return interaction_fraction_below(up_mt - c) -
           (from_demagnetised ? 0.5 : interaction_fraction_below(down_mt + c));
  };
  const auto inside_cut = [&](double c) {
    return std::abs(up_mt - c) < cut || (!from_demagnetised && std::abs(down_mt + c) < cut);
  };
  // Where the arguments reach the cut, in order, then the end.
  std::array<double, 5> kinks{up_mt - cut, up_mt + cut, -down_mt - cut, -down_mt + cut, to_mt};
  if (from_demagnetised) {
    kinks[2] = to_mt;
  } else {
    if (kinks[2] < kinks[0]) std::swap(kinks[0], kinks[2]);  // now kinks[0] is the least
    if (kinks[3] < kinks[1]) std::swap(kinks[1], kinks[3]);  // and kinks[3] the greatest
    if (kinks[2] < kinks[1]) std::swap(kinks[1], kinks[2]);
  }
  double sum = 0;
  double at = coercive_low_mt_;
  double fraction_at = 0;  // of the coercive fields below `at`, unless a quadrature came last
  bool fraction_known = true;
  for (const double kink : kinks) {
    const double end = std::min(kink, to_mt);
    if (end <= at) continue;
    const double middle = (at + end) / 2;
    if (inside_cut(middle)) {
      sum += gauss_legendre(at, end, nodes_for((end - at) * curvature_per_mt_),
                            [&](double c) { return coercive_density(c) * integrand(c); });
      fraction_known = false;
    } else {
      if (!fraction_known) fraction_at = coercive_fraction_below(at);
      fraction_known = true;
      const double fraction_end = coercive_fraction_below(end);
      sum += integrand(middle) * (fraction_end - fraction_at);
      fraction_at = fraction_end;
    }
    at = end;
    if (at >= to_mt) break;
  }
  return sum;
}

double PreisachModel::switched_between(double up_mt, double down_mt) const {
  if (coercive_low_mt_ == coercive_high_mt_) {
    const double c = coercive_low_mt_;
    if (interaction_spread_mt_ == 0) return c <= up_mt && -c >= down_mt ? 1 : 0;
    return std::max(
        0.0, interaction_fraction_below(up_mt - c) - interaction_fraction_below(down_mt + c));
  }
  const double high = coercive_high_mt_;
  if (up_mt - high >= interaction_cut_mt_ && down_mt + high <= -interaction_cut_mt_) return 1;
  // A hysteron of coercive field c is switched when its interaction field lies in
  // [down + c, up - c]; none is beyond c = (up - down) / 2.
  return over_coercive((up_mt - down_mt) / 2, up_mt, down_mt, false);
}

double PreisachModel::virgin(double field_mt) const {
  // Demagnetised, the hysterons of interaction field below 0 are up; a rise to A turns up
  // those of interaction field in [0, A - c]. The curve is odd in the field.
  const double a = std::abs(field_mt);
  if (a - coercive_high_mt_ >= interaction_cut_mt_) return field_mt > 0 ? 1 : -1;
  double up_weight = 0;
  if (coercive_low_mt_ == coercive_high_mt_) {
    const double c = coercive_low_mt_;
    if (interaction_spread_mt_ == 0) {
      up_weight = a >= c ? 0.5 : 0;
    } else {
      up_weight = std::max(0.0, interaction_fraction_below(a - c) - 0.5);
    }
  } else {
    up_weight = over_coercive(a, a, 0, true);
  }
  return std::copysign(2 * up_weight, field_mt);
}

double PreisachModel::apply(double field_mt) {
  if (turns_.empty()) {
    if (field_mt == 0) return magnetisation_;
    turns_.push_back({field_mt, virgin(field_mt)});
    return magnetisation_ = turns_.back().magnetisation;
  }
  const double last = turns_.back().field_mt;
  if (field_mt == last) return magnetisation_;
  const bool rising = field_mt > last;
  // The last field applied is a turning field only if the new one goes back.
  const bool arrived_rising = turns_.size() == 1 ? last > 0 : last > turns_.end()[-2].field_mt;
  if (arrived_rising == rising) turns_.pop_back();
  const auto beyond = [&](double extreme) {
    return rising ? field_mt >= extreme : field_mt <= extreme;
  };
  // A field beyond the turning field before the branch's start closes that loop.
  while (turns_.size() >= 2 && beyond(turns_.end()[-2].field_mt)) turns_.resize(turns_.size() - 2);
  // The first turning field lies on the curve from the demagnetised state, which holds its
  // mirror image too: beyond the mirror the field is back on that curve.
  if (turns_.size() == 1 && beyond(-turns_.front().field_mt)) turns_.clear();
  double m = 0;
  if (turns_.empty()) {
    m = virgin(field_mt);
  } else {
    const Turn& start = turns_.back();
    m = rising ? start.magnetisation + 2 * switched_between(field_mt, start.field_mt)
               : start.magnetisation - 2 * switched_between(start.field_mt, field_mt);
  }
  turns_.push_back({field_mt, m});
  return magnetisation_ = m;
}

void PreisachModel::demagnetise() {
  turns_.clear();
  magnetisation_ = 0;
}
