/*
 * Divides a record's REM and HIS blocks into the three Segments of the measuring cycle: a rise
 * from H0, the part from Hmax, and the part from H0 down. split_record tries the line counts first
 * when the number of steps is known, then the shape of the fields. Either way the blocks must
 * agree on whether the cycle began at H0 or at Hmax. A split is built aside and moved into the
 * sample only when it fits, so a record that fails keeps empty curves and a note with the reason.
 */
#include "vsm-report/record_segments.h"

#include <algorithm>
#include <cstddef>

namespace {
// Two fields closer than this (or than three times their spread) count as the same step:
// readings of one step scatter by hundredths of a mT, steps lie a mT or more apart.
constexpr float kFieldTolerance_mt = 0.5f;
constexpr float kSpreadsPerTolerance = 3;

enum class Start { at_h0, at_hmax };

using Points = std::vector<CurvePoint>;

const char* start_text(Start start) {
  return start == Start::at_h0 ? "start at H0" : "start at Hmax";
}

std::string counts_text(const Curve& curve) {
  return std::to_string(curve.segment[1].size()) + "+" + std::to_string(curve.segment[2].size()) +
         "+" + std::to_string(curve.segment[3].size());
}

std::string blocks_text(const SegmentSplit& split) {
  std::string text;
  if (!split.remanence.empty()) text += "REM " + counts_text(split.remanence);
  if (!split.hysteresis.empty()) {
    if (!text.empty()) text += ", ";
    text += "HIS " + counts_text(split.hysteresis);
  }
  return text;
}

// The first two counts together must not exceed the number of points; Segment 3 takes what is left
// and may be empty. Segments are numbered from 1, as in the curve's array.
Curve cut(const Points& points, std::size_t first, std::size_t second) {
  Curve curve;
  curve.segment[1].assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(first));
  curve.segment[2].assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                          points.begin() + static_cast<std::ptrdiff_t>(first + second));
  curve.segment[3].assign(points.begin() + static_cast<std::ptrdiff_t>(first + second),
                          points.end());
  return curve;
}

// Two fields that count as the same step.
float tolerance(const CurvePoint& a, const CurvePoint& b) {
  // The noisier of the two points decides: spreads of 0.1 and 0.3 allow 0.9 mT, while spreads of
  // 0.1 and 0.1 stay at the floor of 0.5.
  return std::max({kFieldTolerance_mt, kSpreadsPerTolerance * a.field_spread,
                   kSpreadsPerTolerance * b.field_spread});
}

// --- by counts -------------------------------------------------------------------------

struct BlockCounts {
  std::size_t segment1, segment2;  // Segment 3 takes the rest
};

// The counts of a block of `total` lines for a start, when they fit the StepSequence.
std::optional<BlockCounts> counts_for(std::size_t total, int steps, bool hysteresis, Start start) {
  // For N = 5, inner is 4. A HIS block started at H0 has 4 + 4 points and 1 to 4 more in Segment
  // 3, so 9 to 12 lines; started at Hmax it has 5 to 8. A REM block has a single point in Segment
  // 2, which gives 6 to 9 or 2 to 5.
  const std::size_t inner = static_cast<std::size_t>(std::max(steps - 1, 0));
  const std::size_t segment1 = start == Start::at_h0 ? inner : 0;
  const std::size_t segment2 = hysteresis ? std::max<std::size_t>(inner, 1) : 1;
  const std::size_t fewest3 = inner >= 1 ? 1 : 0;
  // Segment 3 may have ended early but needs at least one point when there are inner steps. A
  // total of 0 does not fit, as Segment 2 needs a point, so callers must treat an absent block
  // separately.
  if (total < segment1 + segment2 + fewest3 || total > segment1 + segment2 + inner) return {};
  return BlockCounts{segment1, segment2};
}

// segment2 is the index of that Segment's first point, not a count, and must lie within the block.
// Points above it by no more than the tolerance are accepted as the same step.
bool starts_at_largest(const Points& points, std::size_t segment2) {
  const CurvePoint& first = points[segment2];
  for (const CurvePoint& p : points)
    if (p.field > first.field + tolerance(p, first)) return false;
  return true;
}

// Repeats the arithmetic of counts_for for the message, so the two must change together. For N = 5
// a REM block reads "2 to 5 (start at Hmax) or 6 to 9 (start at H0)".
std::string expected_counts(int steps, bool hysteresis) {
  std::string text;
  for (const Start start : {Start::at_hmax, Start::at_h0}) {
    const std::size_t inner = static_cast<std::size_t>(std::max(steps - 1, 0));
    const std::size_t fixed =
        (start == Start::at_h0 ? inner : 0) + (hysteresis ? std::max<std::size_t>(inner, 1) : 1);
    const std::size_t low = fixed + (inner >= 1 ? 1 : 0), high = fixed + inner;
    if (!text.empty()) text += " or ";
    text += low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
    text += start == Start::at_h0 ? " (start at H0)" : " (start at Hmax)";
  }
  return text;
}

// --- by fields -------------------------------------------------------------------------

// Each point's field at or above the one before it (rising) or at or below it (falling),
// within the tolerance. Returns the first point out of order, or none.
const CurvePoint* out_of_order(const Points& points, bool rising) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float step = points[i].field - points[i - 1].field;
    const float allowed = tolerance(points[i], points[i - 1]);
    // A small step the wrong way counts as a repeated reading. A block of one point or none is in
    // order.
    if (rising ? step < -allowed : step > allowed) return &points[i];
  }
  return nullptr;
}

// The strict comparison keeps the first of equal fields, so repeated readings of the top go to the
// Segments after it, not to Segment 1. The block must not be empty.
std::size_t largest_field_at(const Points& points) {
  std::size_t at = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].field > points[at].field) at = i;
  return at;
}

// With no Segment 1 the record does not show its H0, and the start is taken as zero field.
float start_field(const Points& points, std::size_t segment1) {
  return segment1 > 0 ? points.front().field : 0.0f;
}

struct BlockSplit {
  std::optional<Curve> curve;
  std::string why;  // when it does not fit
};

std::string at_line(const CurvePoint& point) {
  return " (line " + std::to_string(point.line) + ")";
}

// Checks the order of the fields in each Segment of a block split at its largest field.
std::string order_problem(const Curve& curve, const char* block, float h0) {
  const std::string name = block;
  if (const CurvePoint* p = out_of_order(curve.segment[1], true))
    return name + " Segment 1 does not rise from H0" + at_line(*p);
  if (const CurvePoint* p = out_of_order(curve.segment[2], false))
    return name + " Segment 2 does not fall from Hmax" + at_line(*p);
  if (const CurvePoint* p = out_of_order(curve.segment[3], false))
    return name + " Segment 3 does not fall from H0" + at_line(*p);
  const Points& third = curve.segment[3];
  // Only a start above H0 is refused. For HIS this already holds, since the block was cut by the
  // same test; for REM, where Segment 2 is fixed at one point, it is a real check.
  if (!third.empty() && third.front().field > h0 + tolerance(third.front(), third.front()))
    return name + " Segment 3 does not start at H0" + at_line(third.front());
  return {};
}

BlockSplit remanence_by_fields(const Points& points) {
  const std::size_t top = largest_field_at(points);
  // Fields 10, 50, 100, 10, -50 have their top at index 2: Segment 1 is 10 and 50, Segment 2 is
  // the 100 alone, and Segment 3 is 10 and -50.
  Curve curve = cut(points, top, 1);
  if (std::string why = order_problem(curve, "REM", start_field(points, top)); !why.empty())
    return {{}, why};
  // Segment 3 may be shorter, having ended early, but not longer. Without a Segment 1 there is no
  // length to compare with.
  if (!curve.segment[1].empty() && curve.segment[3].size() > curve.segment[1].size())
    return {{}, "REM Segment 3 has more points than Segment 1"};
  return {curve, {}};
}

BlockSplit hysteresis_by_fields(const Points& points) {
  const std::size_t top = largest_field_at(points);
  const float h0 = start_field(points, top);
  std::size_t third = top + 1;
  // Segment 2 lasts while the field is clearly above H0. In 10, 50, 100, 50, 10, -50 it takes 100
  // and 50, and the second 10, within the tolerance of H0, opens Segment 3.
  while (third < points.size() &&
         points[third].field > h0 + tolerance(points[third], points[third]))
    ++third;
  Curve curve = cut(points, top, third - top);
  if (std::string why = order_problem(curve, "HIS", h0); !why.empty()) return {{}, why};
  // In a full cycle both have one point per inner step, so the lengths must be equal, unlike
  // Segment 3, which may be cut short.
  if (!curve.segment[1].empty() && curve.segment[1].size() != curve.segment[2].size())
    return {{}, "HIS Segments 1 and 2 differ in length"};
  if (curve.segment[3].size() > curve.segment[2].size())
    return {{}, "HIS Segment 3 has more points than Segment 2"};
  return {curve, {}};
}

std::string lines_text(const SampleReport& sample) {
  return "record \"" + sample.name + "\" (lines " + std::to_string(sample.first_line) + "-" +
         std::to_string(sample.last_line) + ")";
}
}  // namespace

SegmentSplit split_by_counts(const SampleReport& sample, int steps) {
  SegmentSplit split;
  const std::size_t remanence = sample.remanence_points.size();
  const std::size_t hysteresis = sample.hysteresis_points.size();
  const std::string n_text = "N = " + std::to_string(steps);
  if (remanence == 0 && hysteresis == 0) {
    split.note = "no REM or HIS lines";
    return split;
  }
  bool misplaced_top = false;
  // One start has to suit both blocks. The line counts of the two starts overlap only when there
  // are no inner steps (N = 1 or less); H0 is then tried first and named in the note.
  for (const Start start : {Start::at_h0, Start::at_hmax}) {
    const auto rem = counts_for(remanence, steps, false, start);
    const auto his = counts_for(hysteresis, steps, true, start);
    // A block with no lines has no counts either, and must not rule out the start that fits the
    // other one.
    if ((remanence > 0 && !rem) || (hysteresis > 0 && !his)) continue;
    // Counts for another StepSequence may fit too; Segment 2 starting elsewhere than at the
    // block's largest field tells them apart.
    if ((rem && !starts_at_largest(sample.remanence_points, rem->segment1)) ||
        (his && !starts_at_largest(sample.hysteresis_points, his->segment1))) {
      misplaced_top = true;
      continue;
    }
    if (rem) split.remanence = cut(sample.remanence_points, rem->segment1, rem->segment2);
    if (his) split.hysteresis = cut(sample.hysteresis_points, his->segment1, his->segment2);
    split.fits = true;
    split.note = "counts, " + n_text + ", " + start_text(start) + ": " + blocks_text(split);
    return split;
  }
  split.note = "for " + n_text + " a REM block has " + expected_counts(steps, false) +
               " lines and a HIS block " + expected_counts(steps, true) + "; this record has " +
               std::to_string(remanence) + " REM and " + std::to_string(hysteresis) + " HIS lines";
  if (misplaced_top) split.note += ", and where they fit Segment 2 would not start at Hmax";
  return split;
}

SegmentSplit split_by_fields(const SampleReport& sample) {
  SegmentSplit split;
  const bool remanence = !sample.remanence_points.empty();
  const bool hysteresis = !sample.hysteresis_points.empty();
  if (!remanence && !hysteresis) {
    split.note = "no REM or HIS lines";
    return split;
  }
  if (remanence) {
    BlockSplit block = remanence_by_fields(sample.remanence_points);
    if (!block.curve) {
      split.note = block.why;
      return split;
    }
    split.remanence = *block.curve;
  }
  if (hysteresis) {
    BlockSplit block = hysteresis_by_fields(sample.hysteresis_points);
    // The remanence curve may already be filled here while fits is still false, so callers must
    // test fits before they use either curve.
    if (!block.curve) {
      split.note = block.why;
      return split;
    }
    split.hysteresis = *block.curve;
  }
  // Both blocks come from one cycle: the same start, the same Segment 1.
  if (remanence && hysteresis &&
      split.remanence.segment[1].size() != split.hysteresis.segment[1].size()) {
    split.note = "the REM and HIS blocks have Segments 1 of different lengths";
    return split;
  }
  // The lengths of Segment 1 were found equal when both blocks exist, so either one tells the
  // start.
  const Curve& any = remanence ? split.remanence : split.hysteresis;
  split.fits = true;
  split.note = std::string("fields, ") +
               start_text(any.segment[1].empty() ? Start::at_hmax : Start::at_h0) + ": " +
               blocks_text(split);
  return split;
}

void split_record(SampleReport& sample, std::optional<int> steps,
                  std::vector<ReportIssue>& issues) {
  // Cleared first, so that splitting a record again leaves nothing of the earlier result on the
  // early returns.
  sample.split = SplitMethod::none;
  sample.remanence = {};
  sample.hysteresis = {};
  // With a line unread, the counts and the positions of later points can no longer be relied on,
  // so neither method is tried.
  if (sample.damaged) {
    sample.split_note = "not split: a line of the record could not be read";
    return;
  }
  std::optional<SegmentSplit> by_counts;
  if (steps) {
    by_counts = split_by_counts(sample, *steps);
    if (by_counts->fits) {
      sample.split = SplitMethod::counts;
      sample.split_note = by_counts->note;
      sample.remanence = std::move(by_counts->remanence);
      sample.hysteresis = std::move(by_counts->hysteresis);
      return;
    }
  }
  SegmentSplit by_fields = split_by_fields(sample);
  if (by_fields.fits) {
    // An issue is raised only when a given N did not fit. Without N, splitting from the fields is
    // the normal way and passes silently.
    if (by_counts)
      issues.push_back({sample.file, sample.first_line,
                        lines_text(sample) + ": the point counts do not fit (" + by_counts->note +
                            "); split from its fields instead"});
    sample.split = SplitMethod::fields;
    sample.split_note = by_fields.note;
    if (by_counts) sample.split_note += " (counts do not fit N = " + std::to_string(*steps) + ")";
    sample.remanence = std::move(by_fields.remanence);
    sample.hysteresis = std::move(by_fields.hysteresis);
    return;
  }
  // The issue carries the full reasons of both methods; the sample's own note stays short when
  // both were tried.
  std::string why = by_counts ? "neither the counts (" + by_counts->note + ") nor the fields (" +
                                    by_fields.note + ")"
                              : "the fields do not fit the cycle (" + by_fields.note + ")";
  issues.push_back(
      {sample.file, sample.first_line, lines_text(sample) + ": " + why + ": not split"});
  sample.split_note =
      "not split: " + (by_counts ? "fits neither the counts nor the fields" : by_fields.note);
}
