#include "vsm-report/loop_figures.h"

#include <cmath>
#include <vector>

namespace {
// Points within this of the extreme field are taken as lying at it (as in the split).
constexpr double kFieldTolerance_mt = 0.5;
constexpr double kSpreadsPerTolerance = 3;
constexpr double kMicroPerGramInPerKilogram = 1e-3;  // 1 uAm2/g = 1e-3 Am2/kg

Figure missing(std::string why) {
  Figure figure;
  figure.note = std::move(why);
  return figure;
}

// Points near the ends of the float range can give an infinite slope or quotient: no figure.
Figure given(double value, double error, std::string note) {
  if (!std::isfinite(value) || !std::isfinite(error))
    return missing("no finite value: the points lie beyond the usable range");
  // An error read from the file is a magnitude, whatever sign it was written with.
  return Figure{value, std::fabs(error), std::move(note)};
}

// The coordinate u crossing 0 between two points, and the other coordinate v there.
struct Axes {
  double (*u)(const CurvePoint&);
  double (*du)(const CurvePoint&);
  double (*v)(const CurvePoint&);
  double (*dv)(const CurvePoint&);
};
double field_of(const CurvePoint& p) {
  return p.field;
}
double field_error_of(const CurvePoint& p) {
  return p.field_spread;
}
double moment_of(const CurvePoint& p) {
  return p.moment;
}
double moment_error_of(const CurvePoint& p) {
  return p.moment_error;
}
constexpr Axes kMomentAtZeroField{field_of, field_error_of, moment_of, moment_error_of};
constexpr Axes kFieldAtZeroMoment{moment_of, moment_error_of, field_of, field_error_of};

double square(double x) {
  return x * x;
}

bool crosses(double from, double to) {
  return (from > 0 && to <= 0) || (from < 0 && to >= 0);
}

// Linear interpolation between two points at u = 0: v = va + t (vb - va) with
// t = ua / (ua - ub). Its error from the four coordinates' errors, independent:
// dv/dva = 1 - t, dv/dvb = t, dv/dua = -s (1 - t) and dv/dub = -s t, s being the slope
// (vb - va) / (ub - ua).
Figure interpolate_at_zero(const CurvePoint& a, const CurvePoint& b, const Axes& axes,
                           const std::string& note) {
  const double ua = axes.u(a), ub = axes.u(b);
  const double t = ua / (ua - ub);
  const double va = axes.v(a), vb = axes.v(b);
  const double slope = (vb - va) / (ub - ua);
  const double value = va + t * (vb - va);
  const double error =
      std::sqrt(square((1 - t) * axes.dv(a)) + square(t * axes.dv(b)) +
                square(slope * (1 - t) * axes.du(a)) + square(slope * t * axes.du(b)));
  return given(value, error,
               note + ", lines " + std::to_string(a.line) + "-" + std::to_string(b.line));
}

// Between the first pair of neighbours where u changes sign (or reaches 0).
std::optional<Figure> zero_crossing(const std::vector<CurvePoint>& branch, const Axes& axes,
                                    const std::string& note) {
  for (std::size_t i = 1; i < branch.size(); ++i) {
    if (crosses(axes.u(branch[i - 1]), axes.u(branch[i])))
      return interpolate_at_zero(branch[i - 1], branch[i], axes, note);
  }
  return std::nullopt;
}

// Between the branch's points nearest u = 0 on either side. Below the poles' remanent
// field the fields along Segment 3 need not fall monotonically (.03, +.96, -1.11 mT for
// steps of 0, -2 and -4 mT): the first sign change would skip the point at zero field.
std::optional<Figure> nearest_crossing(const std::vector<CurvePoint>& branch, const Axes& axes,
                                       const std::string& note) {
  const CurvePoint* above = nullptr;
  const CurvePoint* below = nullptr;
  for (const CurvePoint& p : branch) {
    const double u = axes.u(p);
    if (u > 0 && (above == nullptr || u < axes.u(*above))) above = &p;
    if (u <= 0 && (below == nullptr || u > axes.u(*below))) below = &p;
  }
  if (above == nullptr || below == nullptr) return std::nullopt;
  return interpolate_at_zero(*above, *below, axes, note);
}

std::vector<CurvePoint> descending_branch(const Curve& hysteresis) {
  std::vector<CurvePoint> branch = hysteresis.segment[2];
  branch.insert(branch.end(), hysteresis.segment[3].begin(), hysteresis.segment[3].end());
  return branch;
}

bool at_field(const CurvePoint& p, double field) {
  const double allowed = std::max(kFieldTolerance_mt, kSpreadsPerTolerance * p.field_spread);
  return std::fabs(p.field - field) <= allowed;
}

// Mean |M| of the hysteresis points at +Hmax and -Hmax. Segment 2 starts at +Hmax with the
// value combined with its partner at -Hmax, so one point already gives the mean of both.
Figure saturation(const Curve& hysteresis) {
  if (hysteresis.segment[2].empty()) return missing("no hysteresis curve");
  const CurvePoint& top = hysteresis.segment[2].front();
  std::vector<const CurvePoint*> at_extremes{&top};
  for (const CurvePoint& p : hysteresis.segment[3])
    if (at_field(p, -top.field)) at_extremes.push_back(&p);
  double sum = 0, squared_errors = 0;
  for (const CurvePoint* p : at_extremes) {
    sum += std::fabs(p->moment);
    squared_errors += double{p->moment_error} * p->moment_error;
  }
  const double n = static_cast<double>(at_extremes.size());
  const std::string where =
      at_extremes.size() > 1 ? "+-Hmax, mean of " + std::to_string(at_extremes.size()) + " points"
                             : "+Hmax, line " + std::to_string(top.line) + " (combined with -Hmax)";
  return given(sum / n, std::sqrt(squared_errors) / n, where);
}

Figure remanence(const SampleReport& sample) {
  if (!sample.hysteresis.segment[2].empty()) {
    const std::vector<CurvePoint> branch = descending_branch(sample.hysteresis);
    if (auto figure = nearest_crossing(branch, kMomentAtZeroField, "descending branch at H = 0"))
      return *figure;
    return missing("the descending branch does not reach H = 0");
  }
  // Without a hysteresis curve: the remanence measured at zero field after +Hmax.
  if (!sample.remanence.segment[2].empty()) {
    const CurvePoint& after_top = sample.remanence.segment[2].front();
    return given(
        after_top.moment, after_top.moment_error,
        "remanence after +Hmax, line " + std::to_string(after_top.line) + " (no hysteresis curve)");
  }
  return missing("no hysteresis or remanence curve");
}

Figure magnitude(std::optional<Figure> crossing) {
  crossing->value = std::fabs(*crossing->value);
  return *crossing;
}

Figure coercive_field(const Curve& hysteresis) {
  if (hysteresis.segment[2].empty()) return missing("no hysteresis curve");
  const std::vector<CurvePoint> branch = descending_branch(hysteresis);
  auto figure = zero_crossing(branch, kFieldAtZeroMoment, "descending branch at M = 0");
  if (!figure) return missing("the descending branch does not cross M = 0");
  return magnitude(figure);
}

Figure remanent_coercivity(const Curve& remanence_curve) {
  if (remanence_curve.empty()) return missing("no remanence curve");
  auto figure =
      zero_crossing(remanence_curve.segment[3], kFieldAtZeroMoment, "REM Segment 3 at M = 0");
  if (!figure) return missing("remanence Segment 3 does not cross M = 0");
  return magnitude(figure);
}

// Mr / Ms, its error from both: dS^2 = (dMr / Ms)^2 + (Mr dMs / Ms^2)^2.
Figure squareness(const Figure& mr, const Figure& ms) {
  if (!ms.has_value()) return missing("no Ms: " + ms.note);
  if (!mr.has_value()) return missing("no Mr: " + mr.note);
  const double saturation_value = *ms.value, remanence_value = *mr.value;
  if (saturation_value == 0) return missing("Ms is 0");
  const double error =
      std::hypot(mr.error / saturation_value,
                 remanence_value * ms.error / (saturation_value * saturation_value));
  return given(remanence_value / saturation_value, error, "");
}

Figure per_mass(const Figure& moment, float mass_g) {
  if (!moment.has_value()) return missing(moment.note);
  if (!(mass_g > 0)) return missing(mass_g == 0 ? "mass 0 g" : "mass below 0 g");
  return given(*moment.value / mass_g, moment.error / mass_g, "");
}
}  // namespace

Figure per_kilogram(const Figure& per_gram) {
  Figure figure = per_gram;
  if (figure.value) *figure.value *= kMicroPerGramInPerKilogram;
  figure.error *= kMicroPerGramInPerKilogram;
  return figure;
}

LoopFigures loop_figures(const SampleReport& sample) {
  if (sample.split == SplitMethod::none) {
    const Figure none = missing(sample.split_note.empty() ? "not split" : sample.split_note);
    return {none, none, none, none, none, none, none};
  }
  LoopFigures figures;
  figures.saturation_moment = saturation(sample.hysteresis);
  figures.remanence = remanence(sample);
  figures.coercive_field = coercive_field(sample.hysteresis);
  figures.squareness = squareness(figures.remanence, figures.saturation_moment);
  figures.remanent_coercivity = remanent_coercivity(sample.remanence);
  figures.saturation_per_mass = per_mass(figures.saturation_moment, sample.mass);
  figures.remanence_per_mass = per_mass(figures.remanence, sample.mass);
  return figures;
}
