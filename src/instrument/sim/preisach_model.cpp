#include "instrument/sim/preisach_model.h"

#include <algorithm>
#include <cmath>

namespace {
// Grid of the two distributions, each cut at this many standard deviations.
constexpr int coercive_cells = 24;
constexpr int interaction_cells = 48;
constexpr double cut_at_deviations = 4;

struct Axis {
  std::vector<double> value_mt;
  std::vector<double> weight;
};

double normal_cdf(double x) {
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Cells of equal width over [low, high] of a normal distribution; each cell's weight is
// the probability it holds, its value the cell's centre.
Axis normal_axis(double centre, double spread, double low, double high, int cells) {
  Axis axis;
  if (spread <= 0 || high <= low) {
    axis.value_mt.push_back(centre);
    axis.weight.push_back(1);
    return axis;
  }
  const double width = (high - low) / cells;
  for (int i = 0; i < cells; ++i) {
    const double from = low + i * width;
    const double to = from + width;
    axis.value_mt.push_back(from + width / 2);
    axis.weight.push_back(normal_cdf((to - centre) / spread) -
                          normal_cdf((from - centre) / spread));
  }
  return axis;
}
}  // namespace

PreisachModel::PreisachModel(const Distribution& d, std::pmr::memory_resource* memory)
    : up_mt_(memory), down_mt_(memory), weight_(memory), state_(memory) {
  const double coercive_low =
      std::max(0.0, d.coercive_field_mt - cut_at_deviations * d.coercive_spread_mt);
  const double coercive_high = d.coercive_field_mt + cut_at_deviations * d.coercive_spread_mt;
  const Axis coercive = normal_axis(d.coercive_field_mt, d.coercive_spread_mt, coercive_low,
                                    coercive_high, coercive_cells);
  const double interaction_cut = cut_at_deviations * d.interaction_spread_mt;
  const Axis interaction =
      normal_axis(0, d.interaction_spread_mt, -interaction_cut, interaction_cut, interaction_cells);
  const std::size_t cells = coercive.value_mt.size() * interaction.value_mt.size();
  up_mt_.reserve(cells);
  down_mt_.reserve(cells);
  weight_.reserve(cells);
  double total = 0;
  for (std::size_t c = 0; c < coercive.value_mt.size(); ++c) {
    for (std::size_t u = 0; u < interaction.value_mt.size(); ++u) {
      up_mt_.push_back(interaction.value_mt[u] + coercive.value_mt[c]);
      down_mt_.push_back(interaction.value_mt[u] - coercive.value_mt[c]);
      weight_.push_back(coercive.weight[c] * interaction.weight[u]);
      total += weight_.back();
    }
  }
  for (double& w : weight_) w /= total;
  state_.assign(weight_.size(), 0);
  saturating_field_mt_ = 1 + *std::max_element(up_mt_.begin(), up_mt_.end());
  demagnetise();
}

double PreisachModel::apply(double field_mt) {
  double sum = 0;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    if (field_mt >= up_mt_[i]) {
      state_[i] = 1;
    } else if (field_mt <= down_mt_[i]) {
      state_[i] = -1;
    }
    sum += weight_[i] * state_[i];
  }
  magnetisation_ = sum;
  return sum;
}

void PreisachModel::demagnetise() {
  double sum = 0;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    const double balance = up_mt_[i] + down_mt_[i];
    // A cell on the line itself is half up, half down.
    state_[i] = balance < 0 ? 1 : (balance > 0 ? -1 : 0);
    sum += weight_[i] * state_[i];
  }
  magnetisation_ = sum;
}
