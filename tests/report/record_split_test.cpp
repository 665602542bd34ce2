// Splitting Collection records into their Segments, from the counts and from the fields.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cycle_records.h"
#include "support/worked_example.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/record_segments.h"

namespace {

// Gives the record line of each point, in curve order, so a wrong split shows at once which lines
// went to the wrong Segment.
std::vector<int> lines_of(const std::vector<CurvePoint>& points) {
  std::vector<int> lines;
  for (const CurvePoint& p : points) lines.push_back(p.line);
  return lines;
}

// With a value in steps the split goes by the counts for that N; an empty optional leaves it to
// the fields. The fixed file name keeps the tests independent of any directory.
std::vector<SampleReport> read(const std::string& text, std::optional<int> steps,
                               std::vector<ReportIssue>& issues) {
  return read_collection_text(text, "T.VSM", steps, issues);
}

// Segments are numbered as in the records, from 1, so entry 0 of the array is left out.
std::vector<std::size_t> counts(const Curve& curve) {
  return {curve.segment[1].size(), curve.segment[2].size(), curve.segment[3].size()};
}

TEST(RecordSplit, TheWorkedExampleByCountsAndByFields) {
  // Both ways of splitting must give the same Segments for the same record; only r.split may tell
  // them apart.
  for (const std::optional<int> steps : {std::optional<int>(3), std::optional<int>()}) {
    std::vector<ReportIssue> issues;
    const auto records = read(kWorkedExample, steps, issues);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(issues.empty()) << issue_text(issues.front());
    ASSERT_EQ(records.size(), 1u);
    const SampleReport& r = records[0];
    EXPECT_EQ(r.split, steps ? SplitMethod::counts : SplitMethod::fields);
    EXPECT_EQ(r.name, "AMOSTRA 1");
    EXPECT_EQ(r.mass, 0.25f);
    EXPECT_EQ(r.date, "05/03/1996");
    EXPECT_EQ(r.first_line, 1);
    // One AMO line, 5 REM lines (2 to 6) and 6 HIS lines (7 to 12).
    EXPECT_EQ(r.last_line, 12);
    using Lines = std::vector<int>;
    // For N = 3 a full remanence curve has N - 1 = 2 points, then the single one after Hmax, then
    // 2 again.
    EXPECT_EQ(lines_of(r.remanence.segment[1]), (Lines{2, 3}));
    EXPECT_EQ(lines_of(r.remanence.segment[2]), (Lines{4}));
    EXPECT_EQ(lines_of(r.remanence.segment[3]), (Lines{5, 6}));
    EXPECT_EQ(lines_of(r.hysteresis.segment[1]), (Lines{7, 8}));
    EXPECT_EQ(lines_of(r.hysteresis.segment[2]), (Lines{9, 10}));
    EXPECT_EQ(lines_of(r.hysteresis.segment[3]), (Lines{11, 12}));
    EXPECT_EQ(r.hysteresis.segment[2][0].moment, 150.21f);
    EXPECT_EQ(r.remanence.segment[3][1].field, -199.91f);
    EXPECT_NE(r.split_note.find("start at H0"), std::string::npos) << r.split_note;
  }
}

// Records of every cycle shape, written by the program's own record writer, split the same
// way from the counts and from the fields.
TEST(RecordSplit, OurOwnRecordsOfEveryShape) {
  const std::vector<float> steps = {0, 10, 20, 50, 100, 200, 300, 500};  // N = 8
  struct Case {
    CycleShape shape;
    std::vector<std::size_t> remanence, hysteresis;
  };
  // A full Segment has N - 1 = 7 points, but Segment 2 of a remanence curve has just one. A start
  // at Hmax (true) leaves Segment 1 empty; a last number above 0 cuts Segment 3 to that many
  // points, while 0 leaves it whole.
  const std::vector<Case> cases = {
      {{"A", false, 0}, {7, 1, 7}, {7, 7, 7}},
      {{"R", false, 0}, {7, 1, 7}, {0, 0, 0}},
      {{"H", false, 0}, {0, 0, 0}, {7, 7, 7}},
      {{"A", true, 0}, {0, 1, 7}, {0, 7, 7}},   // start at Hmax
      {{"A", false, 3}, {7, 1, 3}, {7, 7, 3}},  // turned at M = 0
      {{"H", true, 2}, {0, 0, 0}, {0, 7, 2}},
      {{"R", true, 4}, {0, 1, 4}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.shape.kind) + (c.shape.start_at_hmax ? " M " : " Z ") +
                              std::to_string(c.shape.segment3_points);
    const std::string record = cycle_record(steps, c.shape);
    for (const std::optional<int> n : {std::optional<int>(8), std::optional<int>()}) {
      std::vector<ReportIssue> issues;
      // Two identical records in a row also test the boundary between them: neither may take lines
      // from the other.
      const auto records = read(record + record, n, issues);
      EXPECT_TRUE(issues.empty()) << label << ": " << issue_text(issues.front());
      ASSERT_EQ(records.size(), 2u) << label;
      for (const SampleReport& r : records) {
        EXPECT_EQ(r.split, n ? SplitMethod::counts : SplitMethod::fields) << label;
        EXPECT_EQ(counts(r.remanence), c.remanence) << label << " " << r.split_note;
        EXPECT_EQ(counts(r.hysteresis), c.hysteresis) << label << " " << r.split_note;
      }
      EXPECT_EQ(records[1].first_line, records[0].last_line + 1);
    }
  }
}

TEST(RecordSplit, SmallStepSequences) {
  // N = 2: one point in every Segment; N = 1: only the extreme points of Segment 2.
  std::vector<ReportIssue> issues;
  // The empty shape gives both curves with all three Segments, as the counts below show.
  auto records = read(cycle_record({0, 100}, {}), 2, issues);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(counts(records[0].hysteresis), (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_EQ(counts(records[0].remanence), (std::vector<std::size_t>{1, 1, 1}));
  records = read(cycle_record({100}, {}), 1, issues);
  ASSERT_EQ(records.size(), 1u);
  // With N - 1 = 0 the outer Segments vanish, yet Segment 2 of the hysteresis curve keeps one
  // point, so its size is not simply N - 1.
  EXPECT_EQ(counts(records[0].hysteresis), (std::vector<std::size_t>{0, 1, 0}));
  EXPECT_EQ(counts(records[0].remanence), (std::vector<std::size_t>{0, 1, 0}));
  EXPECT_TRUE(issues.empty());
}

TEST(RecordSplit, CountsForAnotherStepSequenceFallBackToTheFields) {
  std::vector<ReportIssue> issues;
  // A full cycle with N = 5 would have 4 + 1 + 4 = 9 REM and 4 + 4 + 4 = 12 HIS points; the worked
  // example has 5 and 6. The record is still split, by its fields, and the misfit is told both in
  // the note and as an issue.
  const auto records = read(kWorkedExample, 5, issues);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].split, SplitMethod::fields);
  EXPECT_NE(records[0].split_note.find("counts do not fit N = 5"), std::string::npos);
  ASSERT_EQ(issues.size(), 1u);
  // The issue points at the record's AMO line; the full range stands in its message.
  EXPECT_EQ(issues[0].line, 1);
  EXPECT_NE(issues[0].message.find("lines 1-12"), std::string::npos) << issues[0].message;
  EXPECT_EQ(counts(records[0].hysteresis), (std::vector<std::size_t>{2, 2, 2}));
}

TEST(RecordSplit, ARecordThatFitsNeitherIsNotGuessed) {
  // Seven HIS lines fit no count for N = 3, and Segment 2 rises again: no cycle of the
  // program writes this.
  const std::string odd =
      "\"AMO\",\"X\",1,\"01/01/2000\"\r\n"
      "\"HIS\",0,0,1,0\r\n"
      "\"HIS\",200,0,5,0\r\n"
      "\"HIS\",500,0,9,0\r\n"
      "\"HIS\",100,0,4,0\r\n"
      "\"HIS\",300,0,7,0\r\n"
      "\"HIS\",0,0,2,0\r\n"
      "\"HIS\",-100,0,-1,0\r\n";
  for (const std::optional<int> steps : {std::optional<int>(3), std::optional<int>()}) {
    std::vector<ReportIssue> issues;
    const auto records = read(odd + kWorkedExample, steps, issues);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].split, SplitMethod::none);
    EXPECT_TRUE(records[0].hysteresis.empty());
    EXPECT_EQ(records[0].hysteresis_points.size(), 7u);  // as read, for the record
    // One issue for the record, even when both the counts and the fields were tried.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].message.find("record \"X\" (lines 1-8)"), std::string::npos)
        << issues[0].message;
    EXPECT_NE(issues[0].message.find("not split"), std::string::npos);
    EXPECT_NE(records[1].split, SplitMethod::none);  // the next record is still reported
  }
}

TEST(RecordSplit, BlocksOfOneRecordMustAgreeOnTheStart) {
  // REM started at H0 (2 + 1 + 2) but HIS started at Hmax (2 + 2): not one cycle.
  SampleReport sample;
  // Only the line numbers differ between the points. With every field zero, the numbers of points
  // are all that can decide the fit.
  for (int i = 0; i < 5; ++i) sample.remanence_points.push_back({i + 2, 0, 0, 0, 0});
  for (int i = 0; i < 4; ++i) sample.hysteresis_points.push_back({i + 7, 0, 0, 0, 0});
  // A start at Hmax allows REM at most 1 + 2 = 3 points, and a full cycle from H0 needs 6 HIS
  // points, so 5 and 4 do not belong together.
  EXPECT_FALSE(split_by_counts(sample, 3).fits);
}
}  // namespace
