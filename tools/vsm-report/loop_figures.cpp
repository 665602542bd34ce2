#include "vsm-report/loop_figures.h"

#include <cmath>
#include <vector>

#include "vsm-report/figure_text.h"
#include "vsm-report/high_field.h"
#include "vsm-report/local_fit.h"

namespace {
constexpr double kOpeningSignificance = 3;  // errors the remanence must exceed
constexpr const char* kNotSaturated = "not saturated";
// Beside a moment whose error leaves out the calibration's, which is not known.
constexpr const char* kStatisticalOnly = "statistical only (no calibration error)";

// The note takes the place of the value: it is what later figures quote when they are missing for
// the same reason.
Figure missing(std::string why) {
  Figure figure;
  figure.note = std::move(why);
  return figure;
}

Figure not_applicable(std::string why) {
  Figure figure = missing(std::move(why));
  figure.applies = false;
  return figure;
}

void add_flag(Figure& figure, const std::string& flag) {
  figure.flag += (figure.flag.empty() ? "" : "; ") + flag;
}

// Points near the ends of the float range can give an infinite slope or quotient: no figure.
Figure given(double value, double error, std::string note) {
  if (!std::isfinite(value) || !std::isfinite(error))
    return missing("no finite value: the points lie beyond the usable range");
  // The error is stored as a magnitude, and the flag starts empty; callers set it afterwards.
  return Figure{value, std::fabs(error), std::move(note), {}};
}

std::string lines_text(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + "-" + std::to_string(last);
}

BranchPoint branch_point(const CurvePoint& p) {
  return {p.field, p.moment, p.field_sigma, p.moment_sigma, p.line};
}

std::vector<BranchPoint> branch_of(const std::vector<CurvePoint>& points) {
  std::vector<BranchPoint> branch;
  for (const CurvePoint& p : points) branch.push_back(branch_point(p));
  return branch;
}

// Segment 2 followed by Segment 3. The crossings at H = 0 and M = 0 may lie where the two meet, so
// a fit needs points from both.
std::vector<BranchPoint> descending_branch(const Curve& hysteresis) {
  std::vector<BranchPoint> branch = branch_of(hysteresis.segment[2]);
  for (const CurvePoint& p : hysteresis.segment[3]) branch.push_back(branch_point(p));
  return branch;
}

// The moment scale's error, which every moment shares, added to a moment's.
void add_calibration(Figure& figure, const SampleReport& sample) {
  // The errors are independent and add in quadrature: 200 ± 1.5 with a relative scale error of
  // 0.01 becomes 200 ± 2.5. An unknown scale error adds nothing here, which loop_figures says in a
  // note.
  if (figure.has_value())
    figure.error =
        std::hypot(figure.error, *figure.value * sample.moment_scale_relative_error.value_or(0));
}

// c must hold a value; the callers return a missing figure first. The statistical and model errors
// add in quadrature, 0.3 and 0.4 giving 0.5. magnitude is set for the coercive fields, which lie
// at negative field on a descending branch, while the remanence keeps its sign.
Figure from_crossing(const std::optional<Crossing>& c, const std::string& where, bool magnitude) {
  const double value = magnitude ? std::fabs(c->value) : c->value;
  return given(value, std::hypot(c->statistical, c->model),
               where + ", " + fit_name(*c) + ", " + lines_text(c->first_line, c->last_line));
}

Figure moment_at_max(const SampleReport& sample, const ReportUnits& units) {
  if (sample.hysteresis.segment[2].empty()) return missing("no hysteresis curve");
  const CurvePoint& top = sample.hysteresis.segment[2].front();
  return given(top.moment, top.moment_sigma,
               "+Hmax = " + whole_field_text(top.field, units) + ", line " +
                   std::to_string(top.line) + " (combined with -Hmax)");
}

// The remanence after +Hmax at H = 0. It is measured in the residual field H0 the zeroing
// leaves (a converter count or so), which the first point of remanence Segment 3, the step
// of 0 right after it, reads; it is carried to H = 0 along the remanence curve from there to
// the next point (after the smallest reversing field). The correction is as uncertain as
// that line's slope at H = 0, so it counts whole in the error, with the residual field's
// own error through the slope.
Figure remanence_at_zero_field(const Curve& remanence, const ReportUnits& units) {
  const CurvePoint& after_top = remanence.segment[2].front();
  const std::string where = "remanence after +Hmax, line " + std::to_string(after_top.line);
  const std::vector<CurvePoint>& reversed = remanence.segment[3];
  if (reversed.size() < 2 || !(std::fabs(reversed[0].field) < std::fabs(reversed[1].field)) ||
      !(reversed[0].field > reversed[1].field))
    return given(after_top.moment, after_top.moment_sigma, where + " (no hysteresis curve)");
  const CurvePoint &zero = reversed[0], &next = reversed[1];
  const double slope = (zero.moment - next.moment) / (zero.field - next.field);
  const double correction = slope * zero.field;
  const double statistical = std::hypot(after_top.moment_sigma, slope * zero.field_sigma);
  return given(after_top.moment - correction, std::hypot(statistical, correction),
               where + " in H0 = " + field_text(zero.field, units) +
                   ", carried to H = 0 along the remanence, lines " + std::to_string(zero.line) +
                   "-" + std::to_string(next.line) + " (no hysteresis curve)");
}

Figure remanence_of(const SampleReport& sample, const ReportUnits& units) {
  if (!sample.hysteresis.segment[2].empty()) {
    const auto c = moment_at_zero_field(descending_branch(sample.hysteresis));
    if (!c) return missing("the descending branch does not reach H = 0");
    return from_crossing(c, "descending branch at H = 0", false);
  }
  // Without a hysteresis curve: the remanence measured after +Hmax, at the residual field
  // the zeroing left.
  if (!sample.remanence.segment[2].empty()) return remanence_at_zero_field(sample.remanence, units);
  return missing("no hysteresis or remanence curve");
}

Figure coercive_field(const Curve& hysteresis) {
  if (hysteresis.segment[2].empty()) return missing("no hysteresis curve");
  const auto c = field_at_zero_moment(descending_branch(hysteresis));
  if (!c) return missing("the descending branch does not cross M = 0");
  return from_crossing(c, "descending branch at M = 0", true);
}

Figure remanent_coercivity(const Curve& remanence_curve) {
  if (remanence_curve.empty()) return missing("no remanence curve");
  // Segment 3 stands alone here, so it must itself go from a positive moment to one at or below 0.
  // An empty Segment 3 also ends in the note below.
  const auto c = field_at_zero_moment(branch_of(remanence_curve.segment[3]));
  if (!c) return missing("remanence Segment 3 does not cross M = 0");
  return from_crossing(c, "REM Segment 3 at M = 0", true);
}

// Mr / Ms.
Figure squareness(const Figure& mr, double mr_scale_free_error, const Figure& ms,
                  double ms_scale_free_error) {
  // Both are moments: the moment scale's error cancels in the ratio.
  if (!ms.has_value()) return missing("no Ms: " + ms.note);
  if (!mr.has_value()) return missing("no Mr: " + mr.note);
  const double s = *ms.value, r = *mr.value;
  if (s == 0) return missing("Ms is 0");
  // Each error is carried through its derivative of r / s. For r = 50 ± 1 and s = 100 ± 2 both
  // parts are 0.01, giving 0.5 ± 0.014.
  return given(r / s, std::hypot(mr_scale_free_error / s, r * ms_scale_free_error / (s * s)), "");
}

// Per gram, the mass's own error included.
Figure per_mass(const Figure& figure, const SampleReport& sample) {
  if (!figure.has_value())
    return figure.applies ? missing(figure.note) : not_applicable(figure.note);
  const double mass = sample.mass;
  if (!(mass > 0)) return missing(mass == 0 ? "mass 0 g" : "mass below 0 g");
  const double value = *figure.value / mass;
  Figure f = given(value, std::hypot(figure.error / mass, value * sample.mass_sigma / mass), "");
  f.flag = figure.flag;
  return f;
}

void high_field_figures(const SampleReport& sample, const ReportUnits& units, LoopFigures& f) {
  const Curve& his = sample.hysteresis;
  if (his.segment[2].empty()) {
    f.saturation_moment = f.susceptibility = missing("no hysteresis curve");
    return;
  }
  const double max_field = his.segment[2].front().field;
  const double top_from = top_part_from(descending_branch(his), max_field);
  const auto line = high_field_line(descending_branch(his), top_from);
  if (!line) {
    f.saturation_moment = f.susceptibility =
        missing("the top part of the field range has fewer than two fields");
    return;
  }
  const std::string where =
      "line through " + std::to_string(line->points) +
      " points of both branches at |H| >= " + whole_field_text(top_from, units);
  f.susceptibility = given(line->slope, line->slope_sigma, "slope of the " + where);
  f.saturation_moment = given(line->intercept, line->intercept_sigma, "the " + where + " at H = 0");
  const Closure closure =
      branch_closure(branch_of(his.segment[2]), branch_of(his.segment[3]), top_from, line->slope);
  if (closure.steps_compared > 0) f.saturated = closure.closed;
  if (!closure.closed) {
    // A line through branches still apart has nothing to fit: no Ms, chi or Mr/Ms.
    add_flag(f.moment_at_max, kNotSaturated);
    f.saturation_moment = f.susceptibility =
        missing(std::string(kNotSaturated) + " (the branches are still apart at |H| >= " +
                whole_field_text(top_from, units) + ")");
    f.saturation_moment.flag = f.susceptibility.flag = kNotSaturated;
    f.notes.push_back(std::string(kNotSaturated) +
                      ": in the top part of the field range the branches are still " +
                      moment_text(closure.worst_opening, units) + " apart (error " +
                      moment_text(closure.worst_sigma, units) +
                      "): no Ms, chi or Mr/Ms; M(Hmax) is the moment at the largest field");
  } else if (closure.steps_compared == 0) {
    f.notes.push_back("saturation not checked: no field of the top part has both branches");
  }
}
}  // namespace

LoopFigures loop_figures(const SampleReport& sample, const ReportUnits& units) {
  if (sample.split == SplitMethod::none) {
    const Figure none = missing(sample.split_note.empty() ? "not split" : sample.split_note);
    LoopFigures f{none, none, none, none, none, none, none, none, none, none, none, {}, false, {}};
    return f;
  }
  LoopFigures f;
  f.moment_at_max = moment_at_max(sample, units);
  high_field_figures(sample, units, f);
  f.remanence = remanence_of(sample, units);
  const Figure& ms = f.saturation_moment.has_value() ? f.saturation_moment : f.moment_at_max;
  const double ms_scale_free_error = ms.error, mr_scale_free_error = f.remanence.error;
  for (Figure* moment : {&f.moment_at_max, &f.saturation_moment, &f.susceptibility, &f.remanence})
    add_calibration(*moment, sample);
  // Mr is the loop's half opening at H = 0: below 3 of its errors there is no loop to
  // give Hc, Mr or Hcr, and the Sample is told by its susceptibility.
  if (f.remanence.has_value() &&
      !(std::fabs(*f.remanence.value) >= kOpeningSignificance * f.remanence.error)) {
    const std::string why = "no significant opening (Mr " +
                            figure_text(in_unit(f.remanence, units.moment().factor)) + " " +
                            units.moment().name + " is within 3 errors of 0)";
    f.notes.push_back(why + ": no Hc, Mr or Hcr; the Sample is told by its susceptibility");
    f.remanence = f.coercive_field = f.remanent_coercivity = not_applicable(why);
  } else {
    f.coercive_field = coercive_field(sample.hysteresis);
    f.remanent_coercivity = remanent_coercivity(sample.remanence);
  }
  // No opening and a high-field line through the origin: nothing saturates (Ms stays, as
  // the bound it puts on a ferromagnetic part).
  if (const Figure& line = f.saturation_moment; line.has_value() && !f.remanence.applies)
    f.linear = !(std::fabs(*line.value) >= kOpeningSignificance * line.error);
  if (f.saturated == false) {
    f.squareness = missing(f.saturation_moment.note);
    f.squareness.flag = kNotSaturated;
  } else {
    f.squareness = squareness(f.remanence, mr_scale_free_error, ms, ms_scale_free_error);
    if (!f.remanence.applies) f.squareness.applies = false;
  }
  if (!sample.moment_scale_relative_error)
    for (Figure* moment : {&f.moment_at_max, &f.saturation_moment, &f.susceptibility, &f.remanence})
      if (moment->has_value()) add_flag(*moment, kStatisticalOnly);
  f.moment_at_max_per_mass = per_mass(f.moment_at_max, sample);
  f.saturation_per_mass = per_mass(f.saturation_moment, sample);
  f.remanence_per_mass = per_mass(f.remanence, sample);
  f.susceptibility_per_mass = per_mass(f.susceptibility, sample);
  if (!sample.from_journal)
    f.notes.push_back(
        "from the Collection file alone: values rounded to 2 decimals (their rounding "
        "included in the errors); the calibration's uncertainty is not known: the moments' "
        "errors are statistical only" +
        (sample.journal_note.empty() ? std::string{} : " (" + sample.journal_note + ")"));
  else if (!sample.moment_scale_relative_error)
    f.notes.push_back(
        "the journal gives no error of the calibration: the moments' errors are statistical "
        "only");
  return f;
}
