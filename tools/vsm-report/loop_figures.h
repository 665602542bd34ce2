#pragma once
// The figures of a Sample's loop, each with its standard error: the statistical error
// (from the points' errors and, for moments, the calibration's moment scale) combined with
// the systematic error of the estimator that gave it.
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/report_units.h"
#include "vsm-report/sample_report.h"

struct Figure {
  std::optional<double> value;  // none when the record cannot give it
  double error = 0;             // same unit as the value
  std::string note;             // where it came from, or why there is no value
  // Said beside the value ("not saturated"; a moment's "statistical only" when the
  // calibration's error is not known), or in its place when there is none.
  std::string flag;
  bool applies = true;  // false: the figure means nothing for this loop ("n/a")

  bool has_value() const { return value.has_value(); }
};

struct LoopFigures {
  Figure moment_at_max;        // M(Hmax), uAm2, signed: Segment 2's first point
  Figure saturation_moment;    // Ms, uAm2: the high-field line at H = 0
  Figure susceptibility;       // high-field slope dM/dH, uAm2/mT
  Figure remanence;            // Mr, uAm2: the descending branch at H = 0
  Figure coercive_field;       // Hc, mT (a magnitude): where the descending branch crosses M = 0
  Figure squareness;           // Mr / Ms
  Figure remanent_coercivity;  // Hcr, mT (a magnitude): where remanence Segment 3 crosses M = 0
  // Per mass, uAm2/g and uAm2/(mT g).
  Figure moment_at_max_per_mass;
  Figure saturation_per_mass;
  Figure remanence_per_mass;
  Figure susceptibility_per_mass;
  // Whether the branches have closed in the top part of the field range; none when no
  // field there has both.
  std::optional<bool> saturated;
  // No significant opening, and the high-field line passes through the origin (Ms within 3
  // of its errors of 0): the moment is linear in H, as a para- or diamagnet's, and
  // saturation does not apply.
  bool linear = false;
  // Said below the figures: no significant opening, not saturated, the errors' sources.
  std::vector<std::string> notes;
};

// The figures of a split record; a record that is not split has none, each with the reason.
// The values are in uAm2 and mT whatever the units; the notes name fields and moments in
// the units given.
LoopFigures loop_figures(const SampleReport& sample, const ReportUnits& units = {});
