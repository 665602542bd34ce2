#pragma once
// What vsm-report knows of one SampleRecord of a Collection file: the Sample, its points as
// read, and the points split into the curves' Segments 1 to 3.
#include <array>
#include <optional>
#include <string>
#include <vector>

struct CurvePoint {
  int line = 0;            // line of the file
  float field = 0;         // H, mT (unrounded when the journal gave it)
  float field_spread = 0;  // dH, mT, as recorded
  float moment = 0;        // M, uAm2 (the Sample's total moment)
  float moment_error = 0;  // dM, uAm2, as recorded
  // The standard errors the figures use (measurement_errors.h): dH and dM of the combined
  // points taken as the combination's own error, and the rounding of the file included.
  double field_sigma = 0;   // mT
  double moment_sigma = 0;  // uAm2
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
  std::string file;      // as named on the command line
  int first_line = 0;    // the "AMO" line
  int last_line = 0;     // the record's last line
  std::string name;      // as in the file, code page 437
  float mass = 0;        // g
  std::string date;      // dd/mm/yyyy as written
  std::string amo_line;  // the "AMO" line as written, without its line end

  // From the journal beside the Collection file, when it holds this record.
  bool from_journal = false;
  std::string journal_note;  // why the journal was not used, when there is one
  std::string mass_typed;    // the mass as the operator typed it, UTF-8
  std::string start_time;    // ISO 8601, of the cycle
  // The calibration's relative standard error of the moment scale; unknown without the
  // journal (the Collection file does not carry it).
  std::optional<double> moment_scale_relative_error;
  // Standard error of the mass: the file's rounding to 2 decimals, 0 for the typed mass.
  double mass_sigma = 0;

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
