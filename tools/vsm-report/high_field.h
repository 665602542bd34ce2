#pragma once
// The top part of a loop's field range: the high-field susceptibility (the slope of M
// against H there, both branches in one straight line), the moment the line gives at
// H = 0 (the saturation moment without the reversible part), and whether the two branches
// have closed there. The ascending branch at +H is the descending branch's Segment 3 point
// at -H, negated: the loop is antisymmetric.
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/local_fit.h"

// Points at or above this share of the largest field belong to the top part; when fewer
// than two steps lie there, the top part reaches down to the second step from the top.
inline constexpr double kTopShareOfField = 0.7;

// Where the top part of the field range begins, mT, for the descending branch (Segments 2
// and 3) of a loop reaching max_field.
double top_part_from(const std::vector<BranchPoint>& descending, double max_field);

struct HighFieldLine {
  double slope = 0, slope_sigma = 0;          // uAm2/mT
  double intercept = 0, intercept_sigma = 0;  // uAm2
  int points = 0;
  // Larger than 1 when the points scatter more about the line than their errors allow; the
  // errors are then scaled by it.
  double scatter_ratio = 1;
};

struct Closure {
  int steps_compared = 0;    // fields where both branches were measured
  bool closed = true;        // every opening within 3 of its errors
  double worst_opening = 0;  // uAm2, the one of most errors
  double worst_sigma = 0;
};

// descending: Segments 2 and 3 of the hysteresis curve as they stand (field falling from
// +Hmax). None when the top part has fewer than two distinct fields.
std::optional<HighFieldLine> high_field_line(const std::vector<BranchPoint>& descending,
                                             double top_from);
// The openings at the fields of the top part where Segment 2 and Segment 3 (mirrored) lie
// at the same step, the line's slope taking up their small field difference.
Closure branch_closure(const std::vector<BranchPoint>& segment2,
                       const std::vector<BranchPoint>& segment3, double top_from, double slope);
