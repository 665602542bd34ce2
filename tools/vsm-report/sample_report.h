#pragma once
// What vsm-report knows of one SampleRecord of a Collection file: the Sample, its points as
// read, and the points split into the curves' Segments 1 to 3.
#include <array>
#include <string>
#include <vector>

struct CurvePoint {
  int line = 0;            // line of the file
  float field = 0;         // H, mT
  float field_spread = 0;  // dH, mT
  float moment = 0;        // M, uAm2 (the Sample's total moment)
  float moment_error = 0;  // dM, uAm2
};

// The points of one curve kind, Segment s in segment[s] for s = 1 (H0 to Hmax), 2 (Hmax to
// H0) and 3 (H0 towards -Hmax); segment[0] holds no point.
struct Curve {
  std::array<std::vector<CurvePoint>, 4> segment;
  bool empty() const { return segment[1].empty() && segment[2].empty() && segment[3].empty(); }
};

// How a record's lines were split into Segments.
enum class SplitMethod {
  none,    // not split: the record is damaged or fits neither way (split_note says why)
  counts,  // from the point counts the StepSequence length N gives
  fields,  // from the fields of the points themselves
};

struct SampleReport {
  std::string file;    // as named on the command line
  int first_line = 0;  // the "AMO" line
  int last_line = 0;   // the record's last line
  std::string name;    // as in the file, code page 437
  float mass = 0;      // g
  std::string date;    // dd/mm/yyyy as written

  // Every REM and HIS line of the record that could be read, in file order.
  std::vector<CurvePoint> remanence_points;
  std::vector<CurvePoint> hysteresis_points;
  // A line of the record could not be read as the format has it: the record is not split.
  bool damaged = false;

  SplitMethod split = SplitMethod::none;
  std::string split_note;  // e.g. "counts, N = 3, start at H0", or why it was not split
  Curve remanence;         // filled when split is not none
  Curve hysteresis;
};

// A problem found in the input: the file, the line (0 for the file as a whole) and what
// stood there against what was expected.
struct ReportIssue {
  std::string file;
  int line = 0;
  std::string message;
};

// "FILE:LINE: message" (or "FILE: message" for line 0), the form printed on stderr.
std::string issue_text(const ReportIssue& issue);
