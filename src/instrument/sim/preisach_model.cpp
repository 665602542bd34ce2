#include "instrument/sim/preisach_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A hysteron with coercive field c and interaction field u switches up at u + c and down
// at u - c. Its state follows from the history alone: after the turning fields t1, t2,
// ..., each branch from a turning field changes the state of exactly the hysterons whose
// switching fields lie between that turning field and the present one, so the
// magnetisation is the one at the branch's turning field plus twice the weight switched
// since (switched_between). Turning fields whose loops a later field closes are wiped out.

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

// An antiderivative of the normal distribution function.
double normal_cdf_integral(double x) {
  return x * normal_cdf(x) + normal_density(x);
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
    integral_at_cut_ = interaction_spread_mt_ * normal_cdf_integral(-cut_at_deviations) +
                       interaction_cut_mt_ * below_cut_;
  }
  const double low = std::max(0.0, d.coercive_field_mt - cut_at_deviations * d.coercive_spread_mt);
  const double high = d.coercive_field_mt + cut_at_deviations * d.coercive_spread_mt;
  if (d.coercive_spread_mt <= 0 || high <= low) {
    cells_ = 1;
    edge_mt_[0] = edge_mt_[1] = std::max(0.0, d.coercive_field_mt);
    weight_[0] = 1;
  } else {
    cells_ = coercive_cells;
    const double width = (high - low) / coercive_cells;
    double total = 0;
    for (int i = 0; i <= coercive_cells; ++i) edge_mt_[i] = low + i * width;
    edge_mt_[coercive_cells] = high;
    for (int i = 0; i < coercive_cells; ++i) {
      weight_[i] = normal_cdf((edge_mt_[i + 1] - d.coercive_field_mt) / d.coercive_spread_mt) -
                   normal_cdf((edge_mt_[i] - d.coercive_field_mt) / d.coercive_spread_mt);
      total += weight_[i];
    }
    for (int i = 0; i < coercive_cells; ++i) weight_[i] /= total;
  }
  saturating_field_mt_ = 1 + edge_mt_[cells_] + interaction_cut_mt_;
}

double PreisachModel::interaction_integral(double t_mt) const {
  if (t_mt <= -interaction_cut_mt_) return 0;
  // Beyond the cut the distribution function is 1, and the integral up to +cut is the
  // cut itself (the distribution is symmetric).
  if (t_mt >= interaction_cut_mt_) return t_mt;
  const double s = interaction_spread_mt_;
  return (s * normal_cdf_integral(t_mt / s) - t_mt * below_cut_ - integral_at_cut_) /
         cut_normaliser_;
}

double PreisachModel::interaction_fraction_below(double t_mt) const {
  if (t_mt < -interaction_cut_mt_) return 0;
  if (t_mt >= interaction_cut_mt_) return 1;
  return (normal_cdf(t_mt / interaction_spread_mt_) - below_cut_) / cut_normaliser_;
}

double PreisachModel::switched_between(double up_mt, double down_mt) const {
  if (edge_mt_[0] == edge_mt_[cells_]) {
    const double c = edge_mt_[0];
    if (interaction_spread_mt_ == 0) return c <= up_mt && -c >= down_mt ? 1 : 0;
    return std::max(
        0.0, interaction_fraction_below(up_mt - c) - interaction_fraction_below(down_mt + c));
  }
  const double high = edge_mt_[cells_];
  if (up_mt - high >= interaction_cut_mt_ && down_mt + high <= -interaction_cut_mt_) return 1;
  // A hysteron of coercive field c is switched when its interaction field lies in
  // [down + c, up - c]; none is beyond c = (up - down) / 2.
  const double limit = (up_mt - down_mt) / 2;
  double sum = 0;
  double up_from = interaction_integral(up_mt - edge_mt_[0]);
  double down_from = interaction_integral(down_mt + edge_mt_[0]);
  for (int i = 0; i < cells_ && edge_mt_[i] < limit; ++i) {
    const double to = std::min(edge_mt_[i + 1], limit);
    const double up_to = interaction_integral(up_mt - to);
    const double down_to = interaction_integral(down_mt + to);
    sum +=
        weight_[i] * ((up_from - up_to) - (down_to - down_from)) / (edge_mt_[i + 1] - edge_mt_[i]);
    up_from = up_to;
    down_from = down_to;
  }
  return sum;
}

double PreisachModel::virgin(double field_mt) const {
  // Demagnetised, the hysterons of interaction field below 0 are up; a rise to A turns up
  // those of interaction field in [0, A - c]. The curve is odd in the field.
  const double a = std::abs(field_mt);
  if (a - edge_mt_[cells_] >= interaction_cut_mt_) return field_mt > 0 ? 1 : -1;
  double up_weight = 0;
  if (edge_mt_[0] == edge_mt_[cells_]) {
    const double c = edge_mt_[0];
    if (interaction_spread_mt_ == 0) {
      up_weight = a >= c ? 0.5 : 0;
    } else {
      up_weight = std::max(0.0, interaction_fraction_below(a - c) - 0.5);
    }
  } else {
    double from = interaction_integral(a - edge_mt_[0]);
    for (int i = 0; i < cells_ && edge_mt_[i] < a; ++i) {
      const double to_mt = std::min(edge_mt_[i + 1], a);
      const double to = interaction_integral(a - to_mt);
      up_weight +=
          weight_[i] * ((from - to) - (to_mt - edge_mt_[i]) / 2) / (edge_mt_[i + 1] - edge_mt_[i]);
      from = to;
    }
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
