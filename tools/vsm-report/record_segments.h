#pragma once
// Splitting a record's points into the Segments of its curves. The file carries no Segment
// marks: a REM block holds Segment 1 (H0 to Hmax), the single Segment 2 point after Hmax and
// Segment 3 (H0 towards -Hmax); a HIS block Segment 1, Segment 2 from Hmax down to the
// second step and Segment 3. With N StepSequence values the counts are N - 1 (0 when the
// cycle starts at Hmax), 1 (remanence) or N - 1 (hysteresis, at least 1), and 1 to N - 1
// (fewer than N - 1 when the cycle turned at M = 0).
#include <optional>
#include <string>
#include <vector>

#include "vsm-report/sample_report.h"

struct SegmentSplit {
  bool fits = false;
  std::string note;  // how the points were split, or why they do not fit
  Curve remanence;
  Curve hysteresis;
};

// From the counts for a StepSequence of steps values (0 to 20).
SegmentSplit split_by_counts(const SampleReport& sample, int steps);
// From the fields: Segment 2 starts at the block's largest field, Segment 1 rises from H0
// before it, Segment 3 starts at the first point after it at H0 or below and falls.
SegmentSplit split_by_fields(const SampleReport& sample);

// Splits an undamaged record: by counts when steps is known (by fields, with an issue, when
// the counts do not fit), otherwise by fields; a record that fits neither is left unsplit
// with an issue naming its lines.
void split_record(SampleReport& sample, std::optional<int> steps, std::vector<ReportIssue>& issues);
