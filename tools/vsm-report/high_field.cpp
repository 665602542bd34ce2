/*
 * Fits a straight line to the high-field end of a loop and tests whether its two branches have met
 * there. top_part_from picks the field threshold, and the same threshold must go to
 * high_field_line and branch_closure so that both judge the same points. The fitted slope then
 * goes into branch_closure, which uses it to compare readings taken at slightly different fields.
 * Points at negative field are negated in field and moment, which puts both branches on the
 * positive side.
 */
#include "vsm-report/high_field.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
constexpr double kSignificance = 3;   // errors an opening must exceed to count
constexpr double kSameStep_mt = 0.5;  // readings of one step lie closer than this
constexpr double kStepShare = 0.02;   // ... or than this share of the field
constexpr int kRefinements = 2;       // the slope enters the points' errors through dH

bool in_top_part(double field, double top_from) {
  return field >= top_from;
}

struct LineFit {
  double slope = 0, intercept = 0, slope_var = 0, intercept_var = 0, chi2 = 0;
  int n = 0;
};

// Weighted least squares of M = a + b H.
LineFit fit(const std::vector<BranchPoint>& points, double slope_for_errors) {
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  std::vector<double> weights;
  for (const BranchPoint& p : points) {
    // The field error counts as a moment error through the slope: dM = slope * dH.
    const double sigma = std::hypot(p.moment_sigma, slope_for_errors * p.field_sigma);
    // A point without an error gets weight 0 and does not pull the line.
    const double w = sigma > 0 ? 1 / (sigma * sigma) : 0;
    weights.push_back(w);
    sw += w;
    sx += w * p.field;
    sy += w * p.moment;
    sxx += w * p.field * p.field;
    sxy += w * p.field * p.moment;
  }
  LineFit f;
  f.n = static_cast<int>(points.size());
  const double det = sw * sxx - sx * sx;
  // det is 0 when the weighted points share one field or none has weight; slope_var then stays 0,
  // by which high_field_line knows that there is no line.
  if (!(det > 0)) return f;
  f.slope = (sw * sxy - sx * sy) / det;
  f.intercept = (sxx * sy - sx * sxy) / det;
  f.slope_var = sw / det;
  f.intercept_var = sxx / det;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = points[i].moment - f.intercept - f.slope * points[i].field;
    f.chi2 += weights[i] * r * r;
  }
  return f;
}
}  // namespace

double top_part_from(const std::vector<BranchPoint>& descending, double max_field) {
  std::vector<double> fields;
  for (const BranchPoint& p : descending) fields.push_back(std::fabs(p.field));
  std::sort(fields.begin(), fields.end(), std::greater<>());
  double from = kTopShareOfField * max_field;
  // The first field clearly below the maximum is the second step. With fields 1000, 990 and 600,
  // 990 still belongs to the top step (limit 980) and 600 lowers the start from 700 to 599.5; had
  // 900 followed, it would stay at 700.
  for (const double field : fields)
    if (field < max_field - std::max(kSameStep_mt, kStepShare * max_field))
      return std::min(from, field - kSameStep_mt);
  return from;
}

std::optional<HighFieldLine> high_field_line(const std::vector<BranchPoint>& descending,
                                             double top_from) {
  // With a positive threshold a point cannot pass both tests below, so it enters the fit once at
  // most.
  if (!(top_from > 0)) return std::nullopt;
  std::vector<BranchPoint> top;
  for (const BranchPoint& p : descending) {
    if (in_top_part(p.field, top_from)) top.push_back(p);
    if (in_top_part(-p.field, top_from)) {
      BranchPoint mirrored = p;
      mirrored.field = -p.field;
      mirrored.moment = -p.moment;
      top.push_back(mirrored);
    }
  }
  const auto [low, high] = std::minmax_element(
      top.begin(), top.end(),
      [](const BranchPoint& a, const BranchPoint& b) { return a.field < b.field; });
  // The size is tested first: for an empty list low and high are end iterators and must not be
  // dereferenced.
  if (top.size() < 2 || !(high->field - low->field > kSameStep_mt)) return std::nullopt;
  double slope = 0;
  LineFit f;
  // The first pass has slope 0 and weighs by the moment errors alone; the two that follow use the
  // slope of the pass before.
  for (int pass = 0; pass <= kRefinements; ++pass) {
    f = fit(top, slope);
    slope = f.slope;
  }
  if (!(f.slope_var > 0)) return std::nullopt;
  HighFieldLine line;
  line.points = f.n;
  line.slope = f.slope;
  line.intercept = f.intercept;
  const int dof = f.n - 2;
  // Six points with chi2 = 16 leave 4 degrees of freedom and a ratio of 2, which doubles both
  // errors. A ratio below 1 does not shrink them, and two points leave no scatter to judge.
  line.scatter_ratio = dof > 0 ? std::max(1.0, std::sqrt(f.chi2 / dof)) : 1.0;
  line.slope_sigma = std::sqrt(f.slope_var) * line.scatter_ratio;
  line.intercept_sigma = std::sqrt(f.intercept_var) * line.scatter_ratio;
  return line;
}

Closure branch_closure(const std::vector<BranchPoint>& segment2,
                       const std::vector<BranchPoint>& segment3, double top_from, double slope) {
  Closure closure;
  // Below any significance, so that the first pair is recorded even when its opening is 0.
  double worst = -1;
  for (const BranchPoint& down : segment2) {
    if (!in_top_part(down.field, top_from)) continue;
    for (const BranchPoint& mirror : segment3) {
      const double up_field = -mirror.field, up_moment = -mirror.moment;
      const double tolerance = std::max(kSameStep_mt, kStepShare * std::fabs(down.field));
      if (std::fabs(up_field - down.field) > tolerance) continue;
      // With slope 0.01 and readings at 1000 and 998 mT, 0.02 of the moment difference is due to
      // the field and is taken off.
      const double opening = down.moment - up_moment - slope * (down.field - up_field);
      const double sigma = std::hypot(std::hypot(down.moment_sigma, mirror.moment_sigma),
                                      slope * std::hypot(down.field_sigma, mirror.field_sigma));
      ++closure.steps_compared;
      const double significance =
          sigma > 0 ? std::fabs(opening) / sigma : (opening == 0 ? 0.0 : INFINITY);
      if (significance > worst) {
        worst = significance;
        closure.worst_opening = opening;
        closure.worst_sigma = sigma;
      }
      if (significance > kSignificance) closure.closed = false;
    }
  }
  return closure;
}
