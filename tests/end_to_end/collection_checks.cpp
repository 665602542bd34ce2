/*
 * Reads Collection files back through the report library and turns their records into test
 * expectations. The checks go from the raw line format, over the number of points in a record, to
 * moments and loop figures compared with the simulator's truth. The truth is computed for the
 * maximum field the record really reached, taken from the first point of hysteresis segment 2. A
 * failed ASSERT leaves just the helper it stands in, so the calling test goes on.
 */
#include "end_to_end/collection_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "end_to_end/bench_truth.h"
#include "end_to_end/headless_session.h"
#include "vsm-report/collection_report.h"
#include "vsm-report/loop_figures.h"

std::vector<SampleReport> read_records(const std::filesystem::path& path, int steps) {
  std::vector<ReportIssue> issues;
  auto records = read_collection(path.string(), steps, issues);
  // An issue fails the test but the records are still returned, so callers check their number
  // before indexing.
  for (const auto& issue : issues) ADD_FAILURE() << issue_text(issue);
  return records;
}

void expect_collection_lines(const std::filesystem::path& path) {
  const std::string text = read_file(path);
  ASSERT_FALSE(text.empty()) << path;
  // The loop below relies on this: with a final CR LF in place, find succeeds for every start
  // inside the text and npos never reaches the step to end + 2.
  ASSERT_TRUE(text.ends_with("\r\n")) << path;
  std::size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    const std::size_t end = text.find("\r\n", start);
    const std::string content = text.substr(start, end - start);
    // Catches a stray CR or LF: CR CR LF, for example, leaves one CR in the content.
    EXPECT_EQ(content.find_first_of("\r\n"), std::string::npos) << path << ':' << line;
    EXPECT_TRUE(content.starts_with("\"AMO\",") || content.starts_with("\"REM\",") ||
                content.starts_with("\"HIS\","))
        << path << ':' << line << ": " << content;
    start = end + 2;
  }
}

void expect_complete_record(const SampleReport& r, int steps) {
  const auto n = static_cast<std::size_t>(steps);
  // With 20 steps, 1 line, 39 remanence points (19 + 1 + 19) and 3 x 19 = 57 hysteresis points
  // make 97 lines.
  EXPECT_EQ(r.last_line - r.first_line + 1, 1 + (2 * steps - 1) + 3 * (steps - 1)) << r.name;
  ASSERT_EQ(r.split, SplitMethod::counts) << r.name << ": " << r.split_note;
  EXPECT_FALSE(r.damaged) << r.name;
  EXPECT_EQ(r.remanence.segment[1].size(), n - 1) << r.name;
  EXPECT_EQ(r.remanence.segment[2].size(), 1u) << r.name;
  EXPECT_EQ(r.remanence.segment[3].size(), n - 1) << r.name;
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(r.hysteresis.segment[s].size(), n - 1) << r.name;
}

std::vector<CurvePoint> descending_branch(const Curve& curve) {
  std::vector<CurvePoint> points = curve.segment[2];
  points.insert(points.end(), curve.segment[3].begin(), curve.segment[3].end());
  return points;
}

void expect_true_loop_figures(const SampleReport& record, const SampleParameters& sample,
                              double ms_tolerance, double loop_tolerance) {
  ASSERT_FALSE(record.hysteresis.segment[2].empty()) << record.name;
  const LoopFigures figures = loop_figures(record);
  const double max_field_mt = record.hysteresis.segment[2].front().field;
  const TrueLoop truth = true_major_loop(sample, max_field_mt);
  std::cout << record.name << " (line " << record.first_line << "): M(Hmax) "
            << figures.moment_at_max.value.value_or(NAN) << " +- " << figures.moment_at_max.error
            << " (true " << truth.moment_at_max_uam2 << "), Ms "
            << figures.saturation_moment.value.value_or(NAN) << " +- "
            << figures.saturation_moment.error << " (true " << sample.saturation_moment_uam2
            << "), Mr " << figures.remanence.value.value_or(NAN) << " +- "
            << figures.remanence.error << " (true " << truth.remanent_moment_uam2 << "), Hc "
            << figures.coercive_field.value.value_or(NAN) << " +- " << figures.coercive_field.error
            << " (true " << truth.coercive_field_mt << ")\n";
  // The values are dereferenced below, so each must exist. The printout comes first, with NAN for
  // a missing figure, and so shows the others even when the check stops here.
  ASSERT_TRUE(figures.moment_at_max.has_value()) << figures.moment_at_max.note;
  ASSERT_TRUE(figures.saturation_moment.has_value()) << figures.saturation_moment.note;
  ASSERT_TRUE(figures.remanence.has_value()) << figures.remanence.note;
  ASSERT_TRUE(figures.coercive_field.has_value()) << figures.coercive_field.note;
  // The allowances are fractions of the truth, so the truths must be positive: at 0.05, a coercive
  // field of 40 mT may be off by 2 mT.
  EXPECT_NEAR(*figures.moment_at_max.value, truth.moment_at_max_uam2,
              ms_tolerance * truth.moment_at_max_uam2)
      << record.name;
  // The high-field line takes the reversible part off: the hysterons' saturation moment.
  EXPECT_NEAR(*figures.saturation_moment.value, sample.saturation_moment_uam2,
              ms_tolerance * sample.saturation_moment_uam2)
      << record.name;
  EXPECT_NEAR(*figures.remanence.value, truth.remanent_moment_uam2,
              loop_tolerance * truth.remanent_moment_uam2)
      << record.name;
  EXPECT_NEAR(*figures.coercive_field.value, truth.coercive_field_mt,
              loop_tolerance * truth.coercive_field_mt)
      << record.name;
}

double expect_true_moments(const std::vector<CurvePoint>& points,
                           const std::function<double(double field_mt)>& true_moment,
                           double min_field_mt, double tolerance, double floor_uam2) {
  std::vector<double> ratios;
  for (const CurvePoint& point : points) {
    if (std::fabs(point.field) < min_field_mt) continue;
    const double truth = true_moment(point.field);
    // floor_uam2 leaves room where the truth is close to zero and the relative part shrinks to
    // nothing.
    EXPECT_NEAR(point.moment, truth, tolerance * std::fabs(truth) + floor_uam2)
        << "line " << point.line << " at " << point.field << " mT";
    ratios.push_back(point.moment / truth);
  }
  if (ratios.empty()) return NAN;
  std::sort(ratios.begin(), ratios.end());
  // The median keeps a single outlier from shifting the result. An even count gives the upper
  // middle ratio: 1.01 out of 0.98, 1.00, 1.01 and 1.03.
  return ratios[ratios.size() / 2];
}

double expect_true_branch(const SampleReport& record, const SampleParameters& sample,
                          double min_field_mt) {
  if (record.hysteresis.segment[2].empty()) {
    // ASSERT macros need a void function, so the failure is added by hand and NAN returned.
    ADD_FAILURE() << record.name << ": no hysteresis Segment 2";
    return NAN;
  }
  const double max_field_mt = record.hysteresis.segment[2].front().field;
  const auto points = descending_branch(record.hysteresis);
  // Without a minimum count, a threshold above every measured field would compare nothing and
  // pass.
  EXPECT_GE(std::count_if(points.begin(), points.end(),
                          [&](const CurvePoint& p) { return std::fabs(p.field) >= min_field_mt; }),
            5)
      << record.name;
  SCOPED_TRACE(record.name);
  return expect_true_moments(
      points,
      [&](double field_mt) { return true_descending_moment(sample, max_field_mt, field_mt); },
      min_field_mt, 0.02);
}
