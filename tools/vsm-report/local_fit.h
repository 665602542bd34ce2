#pragma once
// Where a branch of a loop crosses an axis, from a local fit that follows its curvature:
// the cubic through the four points around the crossing (two on either side), or, with
// fewer points, the quadratic through three or the line through two.
//
// The statistical error comes from the points' standard errors in both coordinates,
// independent, carried through the fit. The model error is the spread between estimators:
// the cubics through the windows shifted one point either way estimate the same crossing
// with another truncation, and half their largest distance from the centred cubic bounds
// the centred one's own (about a power of the step smaller). Next to a branch's end, where
// no centred cubic fits, and for a quadratic or a line, the points say no more than that
// the crossing lies between the two that bracket it: the error is at least that of a
// value anywhere between them (their distance / sqrt(12)).
#include <optional>
#include <string>
#include <vector>

struct BranchPoint {
  double field = 0, moment = 0;              // H (mT), M (uAm2)
  double field_sigma = 0, moment_sigma = 0;  // their standard errors
  int line = 0;                              // of the file, for the report
};

struct Crossing {
  double value = 0;
  double statistical = 0;             // from the points' errors
  double model = 0;                   // from the spread between estimators
  int first_line = 0, last_line = 0;  // lines of the points the value was taken from
  int points = 0;                     // 4 cubic, 3 quadratic, 2 line
};

// M at H = 0 on a branch (its points in any order).
std::optional<Crossing> moment_at_zero_field(std::vector<BranchPoint> branch);

// H where the branch first crosses M = 0, coming from its largest field.
std::optional<Crossing> field_at_zero_moment(std::vector<BranchPoint> branch);

// "cubic through 4 points", "quadratic through 3 points" or "line through 2 points".
std::string fit_name(const Crossing& crossing);
