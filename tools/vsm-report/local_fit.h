#pragma once
// Where a branch of a loop crosses an axis, from local fits that follow its curvature: the
// mean of the two quartics through the five points of either window around the crossing
// (two points on one side and three on the other, each way), or, with fewer points about
// it, the cubic through the four around it, the quadratic through three or the line
// through two.
//
// The statistical error comes from the points' standard errors in both coordinates,
// independent, carried through the fit. The model error is the spread between estimators.
// The two quartics lean on one point further to either side, so they err to opposite
// sides of the crossing: it lies between them, with the error of a value anywhere between
// (their distance / sqrt(12)). The
// cubics through the windows shifted one point either way estimate the same crossing with
// another truncation, and half their largest distance from the centred cubic bounds the
// centred one's own (about a power of the step smaller). Next to a branch's end, where no
// centred cubic fits, and for a quadratic or a line, the points say no more than that the
// crossing lies between the two that bracket it: the error is at least that of a value
// anywhere between them (their distance / sqrt(12)). Where the branch jumps between two
// steps, far steeper there than beside them, no fit follows it: the crossing is taken
// anywhere between those steps, except that M at H = 0 is the moment at the step of 0 where
// that step's point lies beside the jump (it is measured at H = 0 but for the residual
// field the zeroing leaves).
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
  // 6 the two quartics, 4 cubic, 3 quadratic, 2 line, 1 the step of 0 beside a jump, 0
  // between the steps of a jump
  int points = 0;
};

// M at H = 0 on a branch (its points in any order).
std::optional<Crossing> moment_at_zero_field(std::vector<BranchPoint> branch);

// H where the branch first crosses M = 0, coming from its largest field.
std::optional<Crossing> field_at_zero_moment(std::vector<BranchPoint> branch);

// "quartics through 2 x 5 of 6 points", "cubic through 4 points", "quadratic through 3
// points", "line through 2 points", "the step of 0, the branch jumping between steps beside
// it" or "between steps (the branch jumps there)".
std::string fit_name(const Crossing& crossing);
