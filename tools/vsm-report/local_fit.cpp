#include "vsm-report/local_fit.h"

#include <algorithm>
#include <cmath>

#include "core/run_state.h"

namespace {
constexpr int kBisections = 200;
constexpr double kModelShare = 0.5;  // of the largest distance between estimators
const double kUniformSpread = 1 / std::sqrt(12.0);
// A bracket whose slope is this many times its neighbours' (and its change this many of its
// errors) holds a jump of the branch.
constexpr double kJumpSteepening = 6;
constexpr double kJumpErrors = 10;
// The residual field the zeroing leaves at the step of 0, in field counts, at most.
constexpr double kZeroStepCounts = 2;

// One converter count of the field readings, in mT.
double field_count() {
  static const double count = RunState{}.field_scale;
  return count;
}

enum class Target { moment_at_zero_field, field_at_zero_moment };

using Points = std::vector<BranchPoint>;

// The Lagrange polynomial through the window's points, at field h.
double through(const Points& p, std::size_t first, std::size_t count, double h) {
  double sum = 0;
  for (std::size_t j = first; j < first + count; ++j) {
    double weight = 1;
    for (std::size_t k = first; k < first + count; ++k)
      if (k != j) weight *= (h - p[k].field) / (p[j].field - p[k].field);
    sum += weight * p[j].moment;
  }
  return sum;
}

// The window's estimate. The bracket [i, i + 1] holds the crossing: for the field at zero
// moment the polynomial takes the signs of both ends there and its root is found by
// bisection; points too close in field to carry a curve give none.
std::optional<double> estimate(const Points& p, std::size_t first, std::size_t count, std::size_t i,
                               Target target) {
  for (std::size_t k = first + 1; k < first + count; ++k)
    if (!(p[k - 1].field > p[k].field)) return std::nullopt;
  if (target == Target::moment_at_zero_field) return through(p, first, count, 0);
  double high = p[i].field, low = p[i + 1].field;
  double at_high = through(p, first, count, high);
  if (!(at_high > 0) || !(through(p, first, count, low) <= 0)) return std::nullopt;
  for (int n = 0; n < kBisections && high - low > 0; ++n) {
    const double middle = (high + low) / 2;
    if (middle == high || middle == low) break;
    (through(p, first, count, middle) > 0 ? high : low) = middle;
  }
  return (high + low) / 2;
}

struct Window {
  std::size_t first, count;
};

// An estimator: the mean of its windows' estimates.
using Windows = std::vector<Window>;

std::optional<double> estimate(const Points& p, const Windows& ws, std::size_t i, Target target) {
  double sum = 0;
  for (const Window& w : ws) {
    const auto e = estimate(p, w.first, w.count, i, target);
    if (!e) return std::nullopt;
    sum += *e;
  }
  return sum / static_cast<double>(ws.size());
}

// The windows around the bracket, best first: four points (2 + 2, then 3 + 1 and 1 + 3),
// then three (2 + 1, 1 + 2), then the two of the bracket.
std::vector<Window> windows(std::size_t size, std::size_t i) {
  std::vector<Window> found;
  for (std::size_t count : {4u, 3u, 2u}) {
    // Offsets of the first point before the bracket's upper end, centred first.
    const std::vector<std::size_t> before =
        count == 4 ? std::vector<std::size_t>{1, 2, 0}
                   : (count == 3 ? std::vector<std::size_t>{1, 0} : std::vector<std::size_t>{0});
    for (const std::size_t back : before)
      if (i >= back && i - back + count <= size) found.push_back({i - back, count});
  }
  return found;
}

// Statistical error of an estimate: its derivatives by each point's coordinates, taken
// numerically, against their errors.
double statistical_error(Points p, const Windows& ws, std::size_t i, Target target, double value) {
  std::size_t first = p.size(), end = 0;
  for (const Window& w : ws) {
    first = std::min(first, w.first);
    end = std::max(end, w.first + w.count);
  }
  double sum = 0;
  for (std::size_t j = first; j < end; ++j) {
    for (const bool field : {true, false}) {
      const double sigma = field ? p[j].field_sigma : p[j].moment_sigma;
      if (!(sigma > 0)) continue;
      double& coordinate = field ? p[j].field : p[j].moment;
      const double kept = coordinate;
      // A small part of the error keeps the step in the fit's linear range.
      const double step = sigma * 1e-3;
      coordinate = kept + step;
      const auto up = estimate(p, ws, i, target);
      coordinate = kept - step;
      const auto down = estimate(p, ws, i, target);
      coordinate = kept;
      double slope = 0;
      if (up && down)
        slope = (*up - *down) / (2 * step);
      else if (up || down)
        slope = ((up ? *up : *down) - value) / (up ? step : -step);
      sum += slope * slope * sigma * sigma;
    }
  }
  return std::sqrt(sum);
}

// The two quartics through the windows of five points about the crossing (3 + 2 and
// 2 + 3). Their interpolation errors at the crossing are the branch's fifth derivative
// times the product of the distances to their points, which differ by one factor: the
// distance to the outer point, above the crossing for one and below it for the other.
// Where the fifth derivative keeps its sign over the six points, the two err to opposite
// sides and the crossing lies between them: their mean, with the error of a value
// anywhere between them.
std::optional<Crossing> between_quartics(const Points& p, std::size_t i, Target target) {
  if (i < 2 || i + 4 > p.size()) return std::nullopt;
  const Windows pair = {{i - 2, 5}, {i - 1, 5}};
  const auto left = estimate(p, pair[0].first, pair[0].count, i, target);
  const auto right = estimate(p, pair[1].first, pair[1].count, i, target);
  if (!left || !right) return std::nullopt;
  Crossing c;
  c.value = (*left + *right) / 2;
  c.model = std::fabs(*left - *right) * kUniformSpread;
  c.statistical = statistical_error(p, pair, i, target, c.value);
  c.points = 6;
  c.first_line = p[i - 2].line;
  c.last_line = p[i + 3].line;
  return c;
}

// A branch that changes between two steps far faster than on either side of them (a soft
// loop measured with coarse steps) jumps there: no fit through the points around can follow
// it. The bracket [a, a + 1] holds such a jump.
bool jumps_within(const Points& p, std::size_t a) {
  const auto slope = [&](std::size_t b) {
    return std::fabs(p[b].moment - p[b + 1].moment) / (p[b].field - p[b + 1].field);
  };
  if (a + 1 >= p.size() || !(p[a].field > p[a + 1].field)) return false;
  double beside = -1;
  if (a >= 1 && p[a - 1].field > p[a].field) beside = std::max(beside, slope(a - 1));
  if (a + 2 < p.size() && p[a + 1].field > p[a + 2].field) beside = std::max(beside, slope(a + 1));
  const double jump = std::fabs(p[a].moment - p[a + 1].moment);
  const double noise = std::hypot(p[a].moment_sigma, p[a + 1].moment_sigma);
  return beside >= 0 && slope(a) > kJumpSteepening * beside && jump > kJumpErrors * noise;
}

// Where in a jump's bracket the jump lies is not known. Taken anywhere in the bracket alike,
// the field of M = 0 is the bracket's middle, with the error of a value anywhere in it (its
// width / sqrt(12)); M at H = 0 is either bracketing point's moment, as the jump lies below
// or above H = 0: their mean weighted by those chances, with the spread of the two.
std::optional<Crossing> within_a_jump(const Points& p, std::size_t i, Target target) {
  if (!jumps_within(p, i)) return std::nullopt;
  const double jump = std::fabs(p[i].moment - p[i + 1].moment);
  const double width = p[i].field - p[i + 1].field;
  const double field_noise = std::hypot(p[i].field_sigma, p[i + 1].field_sigma);
  Crossing c;
  c.points = 0;
  c.first_line = std::min(p[i].line, p[i + 1].line);
  c.last_line = std::max(p[i].line, p[i + 1].line);
  if (target == Target::field_at_zero_moment) {
    c.value = (p[i].field + p[i + 1].field) / 2;
    c.model = width * kUniformSpread;
    c.statistical = field_noise / 2;
    return c;
  }
  const double below = p[i].field / width;  // the chance that the jump lies below H = 0
  c.value = p[i].moment + below * (p[i + 1].moment - p[i].moment);
  c.model = jump * std::sqrt(below * (1 - below));
  c.statistical =
      std::hypot(std::hypot((1 - below) * p[i].moment_sigma, below * p[i + 1].moment_sigma),
                 jump * field_noise / width);
  return c;
}

// The step of 0 reads the residual field the zeroing leaves, a count or so: its point is the
// moment at H = 0 but for that residual. Where the branch jumps beside it, no fit follows
// the branch through it, and the chance the jump lies between the point and H = 0 is no more
// than that of the branch being as steep there as in the jump: the point's moment is carried
// to H = 0 along the bracket that holds H = 0, the correction counted whole, and the
// residual and the point's field error count through the steepest slope beside it.
std::optional<Crossing> at_the_zero_step(const Points& p, std::size_t i) {
  const std::size_t z = std::fabs(p[i].field) <= std::fabs(p[i + 1].field) ? i : i + 1;
  if (!(std::fabs(p[z].field) <= kZeroStepCounts * field_count())) return std::nullopt;
  // The brackets on either side of the point: [z - 1, z] and [z, z + 1].
  double steepest = -1;
  for (std::size_t a = z > 0 ? z - 1 : z; a <= z; ++a)
    if (jumps_within(p, a))
      steepest = std::max(steepest,
                          std::fabs(p[a].moment - p[a + 1].moment) / (p[a].field - p[a + 1].field));
  if (steepest < 0) return std::nullopt;
  const double slope = (p[i].moment - p[i + 1].moment) / (p[i].field - p[i + 1].field);
  Crossing c;
  c.points = 1;
  c.first_line = c.last_line = p[z].line;
  c.value = p[z].moment - slope * p[z].field;
  c.model = steepest * std::fabs(p[z].field);
  c.statistical = std::hypot(p[z].moment_sigma, steepest * p[z].field_sigma);
  return c;
}

// Points of a branch with the same field reading are one field measured again (the
// magnet's poles can bring a later step back to the reading of an earlier one, the zero
// step's most of all): no curve passes through both, and their difference shows what
// each is worth. They are taken as their mean, its moment error no smaller than their
// scatter shows. The branch is in order of field.
Points merged_repeats(const Points& p) {
  Points merged;
  for (std::size_t first = 0, end = 0; first < p.size(); first = end) {
    for (end = first + 1; end < p.size() && p[end].field == p[first].field;) ++end;
    BranchPoint point = p[first];
    const auto n = static_cast<double>(end - first);
    if (n > 1) {
      double moment = 0, spread = 0, field_variance = 0, moment_variance = 0;
      for (std::size_t k = first; k < end; ++k) {
        moment += p[k].moment / n;
        field_variance += p[k].field_sigma * p[k].field_sigma / (n * n);
        moment_variance += p[k].moment_sigma * p[k].moment_sigma / (n * n);
        point.line = std::min(point.line, p[k].line);
      }
      for (std::size_t k = first; k < end; ++k)
        spread += (p[k].moment - moment) * (p[k].moment - moment) / (n - 1);
      point.moment = moment;
      point.field_sigma = std::sqrt(field_variance);
      point.moment_sigma = std::sqrt(std::max(moment_variance, spread / n));
    }
    merged.push_back(point);
  }
  return merged;
}

std::optional<Crossing> crossing(Points p, Target target) {
  std::sort(p.begin(), p.end(),
            [](const BranchPoint& a, const BranchPoint& b) { return a.field > b.field; });
  p = merged_repeats(p);
  std::optional<std::size_t> bracket;
  for (std::size_t i = 0; i + 1 < p.size() && !bracket; ++i) {
    const bool found = target == Target::moment_at_zero_field
                           ? p[i].field > 0 && p[i + 1].field <= 0
                           : p[i].moment > 0 && p[i + 1].moment <= 0;
    if (found) bracket = i;
  }
  if (!bracket) return std::nullopt;
  const std::size_t i = *bracket;
  if (target == Target::moment_at_zero_field)
    if (const auto c = at_the_zero_step(p, i)) return c;
  if (const auto c = within_a_jump(p, i, target)) return c;
  if (const auto c = between_quartics(p, i, target)) return c;
  struct Estimate {
    Window window;
    double value;
  };
  std::vector<Estimate> found;
  for (const Window& w : windows(p.size(), i))
    if (const auto e = estimate(p, w.first, w.count, i, target)) found.push_back({w, *e});
  if (found.empty()) return std::nullopt;
  const Window primary = found.front().window;
  const double value = found.front().value;
  // The centred cubic is compared with the shifted cubics. A window on one side of the
  // crossing (next to the branch's end only one fits) leans on points far from it: it is
  // compared with every other estimate down to the line through the bracket, and the
  // crossing may lie anywhere in the bracket.
  const bool centred = primary.count == 4 && primary.first + 1 == i;
  std::vector<double> estimates;
  for (std::size_t k = 1; k < found.size(); ++k)
    if (!centred || found[k].window.count == primary.count) estimates.push_back(found[k].value);
  Crossing c;
  c.value = value;
  c.points = static_cast<int>(primary.count);
  c.first_line = p[primary.first].line;
  c.last_line = p[primary.first + primary.count - 1].line;
  c.statistical = statistical_error(p, {primary}, i, target, value);
  // A value anywhere in the bracket: what a line, or a fit leaning on points to one side
  // only, leaves open.
  const double bracket_spread = target == Target::moment_at_zero_field
                                    ? std::fabs(p[i].moment - p[i + 1].moment) * kUniformSpread
                                    : std::fabs(p[i].field - p[i + 1].field) * kUniformSpread;
  for (const double e : estimates) c.model = std::max(c.model, kModelShare * std::fabs(e - value));
  if (!centred) c.model = std::max(c.model, bracket_spread);
  return c;
}
}  // namespace

std::optional<Crossing> moment_at_zero_field(std::vector<BranchPoint> branch) {
  return crossing(std::move(branch), Target::moment_at_zero_field);
}

std::optional<Crossing> field_at_zero_moment(std::vector<BranchPoint> branch) {
  return crossing(std::move(branch), Target::field_at_zero_moment);
}

std::string fit_name(const Crossing& crossing) {
  switch (crossing.points) {
    case 6:
      return "quartics through 2 x 5 of 6 points";
    case 4:
      return "cubic through 4 points";
    case 3:
      return "quadratic through 3 points";
    case 0:
      return "between steps (the branch jumps there)";
    case 1:
      return "the step of 0, the branch jumping between steps beside it";
    default:
      return "line through 2 points";
  }
}
