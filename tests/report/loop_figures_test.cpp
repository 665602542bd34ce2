// The loop figures against the loops the records were written from: the local fits, the
// high-field line, the opening and saturation checks, signs, and the rounding of the file.
#include "vsm-report/loop_figures.h"
#include "vsm-report/report_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cycle_records.h"
#include "vsm-report/collection_report.h"

namespace {
SampleReport one_record(const std::string& text, int steps) {
  std::vector<ReportIssue> issues;
  auto records = read_collection_text(text, "L.VSM", steps, issues);
  EXPECT_TRUE(issues.empty()) << issue_text(issues.front());
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? SampleReport{} : records[0];
}

// Steps fine enough around the coercive fields (40 and 60 mT) for a cubic, coarse for a line.
const std::vector<float> kSteps = {0, 10, 20, 30, 40, 50, 60, 70, 80, 100, 150, 200, 300, 500};
constexpr int kStepCount = 14;

void expect_within_two_errors(const Figure& f, double truth, const char* name) {
  ASSERT_TRUE(f.has_value()) << name << ": " << f.note;
  EXPECT_GT(f.error, 0) << name;
  EXPECT_LE(std::fabs(*f.value - truth), 2 * f.error)
      << name << " " << *f.value << " +- " << f.error << " against " << truth;
}

TEST(LoopFigures, TheLoopARecordWasWrittenFromWithinItsErrors) {
  const TrueLoop loop;
  for (const bool start_at_hmax : {false, true}) {
    const LoopFigures f =
        loop_figures(one_record(cycle_record(kSteps, {"A", start_at_hmax, 0}), kStepCount));
    expect_within_two_errors(f.moment_at_max, loop.descending(500), "M(Hmax)");
    expect_within_two_errors(f.saturation_moment, loop.ms, "Ms");
    expect_within_two_errors(f.remanence, loop.descending(0), "Mr");
    expect_within_two_errors(f.coercive_field, loop.hc, "Hc");
    expect_within_two_errors(f.remanent_coercivity, loop.hcr, "Hcr");
    // The quartics follow the curvature: far closer than the 10 mT steps.
    EXPECT_NEAR(*f.coercive_field.value, loop.hc, 0.1);
    EXPECT_NE(f.coercive_field.note.find("quartics through 2 x 5 of 6 points"), std::string::npos);
    // From the file alone: each moment says its error leaves out the calibration's.
    for (const Figure* moment : {&f.moment_at_max, &f.saturation_moment, &f.susceptibility,
                                 &f.remanence, &f.remanence_per_mass})
      EXPECT_EQ(moment->flag, "statistical only (no calibration error)");
    EXPECT_TRUE(f.coercive_field.flag.empty());
    EXPECT_TRUE(f.squareness.flag.empty());
    EXPECT_NEAR(*f.squareness.value, loop.descending(0) / loop.ms, 1e-3);
    // Per mass: 0.25 g.
    EXPECT_NEAR(*f.saturation_per_mass.value, *f.saturation_moment.value / 0.25, 1e-9);
  }
}

TEST(LoopFigures, CoarseStepsAroundTheCrossingWidenTheErrorToCoverTheTruth) {
  // Hc 40 mT between the steps 0 and -100 of this sequence.
  const std::vector<float> coarse = {0, 100, 200, 300, 400, 500};
  const LoopFigures fine = loop_figures(one_record(cycle_record(kSteps, {"A", false, 0}), 14));
  const LoopFigures f = loop_figures(one_record(cycle_record(coarse, {"A", false, 0}), 6));
  expect_within_two_errors(f.coercive_field, TrueLoop{}.hc, "Hc");
  EXPECT_GT(f.coercive_field.error, 20 * fine.coercive_field.error);
  // Hcr 60 mT between the first two points of remanence Segment 3: no cubic is centred on
  // it, and the one-sided one is weighed against the quadratics and the line.
  expect_within_two_errors(f.remanent_coercivity, TrueLoop{}.hcr, "Hcr");
  EXPECT_GT(f.remanent_coercivity.error, 10 * fine.remanent_coercivity.error);
}

// A linear sample, M = chi H, with the file's rounding and dM written 0.
std::string linear_record(double chi, const std::string& name = "LINEAR") {
  RunState state;
  state.sample_name = name;
  state.sample_mass = 0.5f;
  const std::vector<double> v = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  const int n = static_cast<int>(v.size());
  PointTable& t = state.hysteresis_table;
  const auto put = [&](int s, int p, double h) {
    put_point(t, s, p, h, chi * h);
    t.moment_error[s][p] = 0;
  };
  for (int p = 1; p <= n - 1; ++p) put(1, p, v[p - 1]);
  put(2, 1, v[n - 1]);
  for (int p = 2; p <= n - 1; ++p) put(2, p, v[n - p]);
  for (int p = 1; p <= n - 1; ++p) put(3, p, -v[p - 1]);
  return sample_record(state, "05/03/1996");
}

TEST(LoopFigures, WithoutAnOpeningTheSampleIsToldByItsSusceptibilityWithItsSign) {
  for (const double chi : {0.0636, -0.00716, 0.0}) {
    const LoopFigures f = loop_figures(one_record(linear_record(chi), 11));
    SCOPED_TRACE(chi);
    EXPECT_FALSE(f.coercive_field.has_value());
    EXPECT_FALSE(f.remanence.has_value());
    EXPECT_FALSE(f.remanent_coercivity.has_value());
    EXPECT_NE(f.coercive_field.note.find("no significant opening"), std::string::npos);
    ASSERT_FALSE(f.notes.empty());
    EXPECT_NE(f.notes.front().find("told by its susceptibility"), std::string::npos);
    expect_within_two_errors(f.susceptibility, chi, "chi");
    expect_within_two_errors(f.saturation_moment, 0, "Ms");
    // Nothing saturates in a moment linear in H: the question does not apply.
    EXPECT_TRUE(f.linear);
    EXPECT_FALSE(f.remanence.applies);
    // Signed: a diamagnet's moment at +Hmax is negative.
    ASSERT_TRUE(f.moment_at_max.has_value());
    EXPECT_NEAR(*f.moment_at_max.value, chi * 1000, 0.01);
    if (chi < 0) {
      EXPECT_LT(*f.moment_at_max.value, 0);
    }
  }
}

TEST(LoopFigures, TheFilesRoundingIsInEveryError) {
  const SampleReport r = one_record(linear_record(0.0636), 11);
  // dM written 0: below 0.005; with the value's own rounding and, for a combined point of
  // Segment 2, the mean of two measurements.
  const double rounding = 0.01 / std::sqrt(12.0);
  const double below = 0.005 / std::sqrt(3.0);
  EXPECT_NEAR(r.hysteresis.segment[1][0].moment_sigma, std::hypot(below, rounding), 1e-12);
  EXPECT_NEAR(r.hysteresis.segment[2][0].moment_sigma, std::hypot(below / std::sqrt(2.0), rounding),
              1e-12);
  const LoopFigures f = loop_figures(r);
  EXPECT_GE(f.moment_at_max.error, rounding);
  // The mass of 0.5 g is known to its rounding.
  EXPECT_GT(f.susceptibility_per_mass.error, f.susceptibility.error / 0.5);
  EXPECT_NE(f.notes.back().find("calibration's uncertainty is not known"), std::string::npos);

  // Beyond 100000 the number form's 7 digits end at the first decimal.
  const SampleReport large = one_record(linear_record(150.0), 11);
  const CurvePoint& top = large.hysteresis.segment[2][0];
  ASSERT_EQ(top.moment, 150000.0f);
  EXPECT_NEAR(top.moment_sigma, std::hypot(below / std::sqrt(2.0), 0.1 / std::sqrt(12.0)), 1e-9);
}

// A point's dH is half the difference of two readings: a pair that happens to agree says
// little of the readings' scatter, which the record's points show together. A crossing
// between such points keeps the field error of the others; a step whose field still moved
// does not widen the rest.
TEST(LoopFigures, FieldErrorsKeepTheScatterTheRecordsReadingsShow) {
  const auto coercive_error = [](float agreeing_spread, float moved_spread) {
    RunState state;
    state.sample_name = "AMOSTRA";
    state.sample_mass = 0.25f;
    const TrueLoop loop;
    const auto at = [](int k) {
      return static_cast<double>(kSteps[static_cast<std::size_t>(k - 1)]);
    };
    PointTable& t = state.hysteresis_table;
    for (int p = 1; p <= kStepCount - 1; ++p) put_point(t, 1, p, at(p), loop.virgin(at(p)));
    put_point(t, 2, 1, at(kStepCount), loop.descending(at(kStepCount)));
    for (int p = 2; p <= kStepCount - 1; ++p)
      put_point(t, 2, p, at(kStepCount - p + 1), loop.descending(at(kStepCount - p + 1)));
    for (int p = 1; p <= kStepCount - 1; ++p) put_point(t, 3, p, -at(p), loop.descending(-at(p)));
    for (int s = 1; s <= 3; ++s)
      for (int p = 1; p <= kStepCount - 1; ++p) t.field_spread[s][p] = 0.2f;
    // The points around Hc = 40 mT.
    for (int p = 3; p <= 7; ++p) t.field_spread[3][p] = agreeing_spread;
    t.field_spread[2][1] = moved_spread;
    const LoopFigures f = loop_figures(one_record(sample_record(state, "05/03/1996"), kStepCount));
    EXPECT_TRUE(f.coercive_field.has_value()) << f.coercive_field.note;
    return f.coercive_field.error;
  };
  const double scattered = coercive_error(0.2f, 0.2f);
  EXPECT_NEAR(coercive_error(0, 0.2f), scattered, 1e-9);
  EXPECT_NEAR(coercive_error(0.2f, 5), scattered, 1e-9);
}

TEST(LoopFigures, BranchesStillApartAtTheTopAreNotSaturated) {
  // The descending branch of a loop of Hc 40 mT and width 400 mT stays open up to 500 mT.
  RunState state;
  state.sample_name = "HARD";
  state.sample_mass = 0.25f;
  const auto m = [](double h) { return 150 * std::tanh((h + 300) / 400); };
  PointTable& t = state.hysteresis_table;
  const int n = kStepCount;
  const auto at = [&](int k) {
    return static_cast<double>(kSteps[static_cast<std::size_t>(k - 1)]);
  };
  for (int p = 1; p <= n - 1; ++p) put_point(t, 1, p, at(p), m(at(p)) - m(0));
  put_point(t, 2, 1, at(n), m(at(n)));
  for (int p = 2; p <= n - 1; ++p) put_point(t, 2, p, at(n - p + 1), m(at(n - p + 1)));
  for (int p = 1; p <= n - 1; ++p) put_point(t, 3, p, -at(p), m(-at(p)));
  const LoopFigures f = loop_figures(one_record(sample_record(state, "05/03/1996"), n));
  // No line through branches still apart: no Ms (never a negative one), chi or Mr/Ms.
  for (const Figure* figure : {&f.saturation_moment, &f.susceptibility, &f.squareness,
                               &f.saturation_per_mass, &f.susceptibility_per_mass}) {
    EXPECT_FALSE(figure->has_value()) << *figure->value;
    EXPECT_TRUE(figure->note.starts_with("not saturated")) << figure->note;
  }
  EXPECT_EQ(f.saturation_moment.flag, "not saturated");
  EXPECT_EQ(f.squareness.flag, "not saturated");
  ASSERT_TRUE(f.moment_at_max.has_value());
  EXPECT_EQ(f.moment_at_max.flag, "not saturated; statistical only (no calibration error)");
  const std::string table =
      sample_table(one_record(sample_record(state, "05/03/1996"), n), f, ReportUnits{});
  for (const char* row :
       {"\n  Ms       not saturated", "\n  chi      not saturated", "\n  Mr/Ms    not saturated"})
    EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
  bool said = false;
  for (const std::string& note : f.notes) said |= note.starts_with("not saturated");
  EXPECT_TRUE(said);
}

// A soft loop (Hc 0.8 mT) measured with steps of 10 mT: the branch jumps between two steps,
// where no fit can follow it. Hc and Mr then cover the bracket, and the table says so.
TEST(LoopFigures, ACrossingInsideAJumpCoversTheStepsAroundIt) {
  const auto m = [](double h) { return 70 * std::tanh((h + 0.8) / 0.3) + 0.005 * h; };
  // The step of 0 reads the residual field the zeroing leaves.
  const auto figures = [&](const std::vector<float>& steps, float residual) {
    const int n = static_cast<int>(steps.size());
    const auto at = [&](int k) {
      return static_cast<double>(steps[static_cast<std::size_t>(k - 1)]);
    };
    RunState state;
    state.sample_name = "SOFT";
    state.sample_mass = 0.1f;
    PointTable& t = state.hysteresis_table;
    for (int p = 1; p <= n - 1; ++p) put_point(t, 1, p, at(p), 0.9 * m(at(p)));
    put_point(t, 2, 1, at(n), m(at(n)));
    for (int p = 2; p <= n - 1; ++p) put_point(t, 2, p, at(n - p + 1), m(at(n - p + 1)));
    for (int p = 1; p <= n - 1; ++p) put_point(t, 3, p, -at(p), m(-at(p)));
    t.field[3][1] = residual;
    t.moment[3][1] = static_cast<float>(m(residual));
    return loop_figures(one_record(sample_record(state, "05/03/1996"), n));
  };
  const LoopFigures f = figures({0, 10, 20, 50, 100, 200, 500}, -0.02f);
  expect_within_two_errors(f.coercive_field, 0.8, "Hc");
  // The bracket is one step of 10 mT, give or take the readings' scatter.
  EXPECT_GT(f.coercive_field.error, 0.99 * 10 / std::sqrt(12.0));
  EXPECT_NE(f.coercive_field.note.find("between steps"), std::string::npos)
      << f.coercive_field.note;
  // Mr is the step of 0's moment, but for the residual field: whether H = 0 lies inside the
  // jump (a residual above 0) or beside it, the error is what the residual can move it by,
  // not the whole jump's.
  const LoopFigures above = figures({0, 10, 20, 50, 100, 200, 500}, 0.02f);
  for (const LoopFigures* g : {&f, &above}) {
    expect_within_two_errors(g->remanence, m(0), "Mr");
    EXPECT_LT(g->remanence.error, 0.01 * m(0));
    EXPECT_NE(g->remanence.note.find("the step of 0, the branch jumping between steps"),
              std::string::npos)
        << g->remanence.note;
  }
  // Steps fine around the same loop: the quartics follow it.
  const LoopFigures fine =
      figures({0, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.4f, 2, 5, 10, 500}, -0.02f);
  EXPECT_NE(fine.coercive_field.note.find("quartics"), std::string::npos)
      << fine.coercive_field.note;
  expect_within_two_errors(fine.coercive_field, 0.8, "Hc");
}

// Kind "R": the remanence after +Hmax is measured in the residual field the zeroing leaves
// (read by Segment 3's step of 0); a soft sample's remanence changes steeply there. Mr is
// carried to H = 0 along the remanence points around it, its error holding the correction
// and the residual field's.
TEST(LoopFigures, MrOfARemanenceOnlyCycleIsAtZeroField) {
  const std::vector<float> steps = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500};
  const int n = static_cast<int>(steps.size());
  const auto remanence = [](double h) { return 70 * std::tanh((h + 0.8) / 0.5); };
  RunState state;
  state.sample_name = "SOFT";
  state.sample_mass = 0.1f;
  PointTable& t = state.remanence_table;
  for (int p = 1; p <= n - 1; ++p) put_point(t, 1, p, steps[p - 1], 0.5 * remanence(steps[p - 1]));
  for (const double residual : {0.04, -0.03}) {
    put_point(t, 2, 1, 500, remanence(residual));
    for (int p = 1; p <= n - 1; ++p) put_point(t, 3, p, -steps[p - 1], remanence(-steps[p - 1]));
    t.field[3][1] = static_cast<float>(residual);
    const LoopFigures f = loop_figures(one_record(sample_record(state, "05/03/1996"), n));
    ASSERT_TRUE(f.remanence.has_value()) << f.remanence.note;
    expect_within_two_errors(f.remanence, remanence(0), "Mr");
    // The correction counts whole in the error.
    EXPECT_GE(f.remanence.error, std::fabs(*f.remanence.value - remanence(residual)));
    EXPECT_NE(f.remanence.note.find("carried to H = 0"), std::string::npos) << f.remanence.note;
  }
}

TEST(LoopFigures, WhatARecordCannotGiveIsEmptyWithTheReason) {
  const std::vector<float> steps = {0, 10, 20, 50, 100, 200, 300, 500};
  // Kind "R": no hysteresis curve, Mr from the remanence after +Hmax.
  LoopFigures f = loop_figures(one_record(cycle_record(steps, {"R", false, 0}), 8));
  EXPECT_EQ(f.saturation_moment.note, "no hysteresis curve");
  EXPECT_EQ(f.coercive_field.note, "no hysteresis curve");
  EXPECT_FALSE(f.squareness.has_value());
  ASSERT_TRUE(f.remanence.has_value());
  EXPECT_NEAR(*f.remanence.value, TrueLoop{}.remanence_after_hmax(), 0.01);
  EXPECT_TRUE(f.remanent_coercivity.has_value());

  // Kind "H" turned at M = 0 after two points of Segment 3: no Hcr, no crossing of M = 0.
  f = loop_figures(one_record(cycle_record(steps, {"H", false, 2}), 8));
  EXPECT_EQ(f.remanent_coercivity.note, "no remanence curve");
  EXPECT_EQ(f.coercive_field.note, "the descending branch does not cross M = 0");

  // Mass 0 and a negative mass: no per-mass figures.
  f = loop_figures(one_record(cycle_record(kSteps, {"A", false, 0}, "M", 0), kStepCount));
  EXPECT_EQ(f.saturation_per_mass.note, "mass 0 g");
  f = loop_figures(one_record(cycle_record(kSteps, {"A", false, 0}, "M", -0.05f), kStepCount));
  EXPECT_EQ(f.remanence_per_mass.note, "mass below 0 g");

  SampleReport unsplit;
  unsplit.split_note = "not split: a line of the record could not be read";
  f = loop_figures(unsplit);
  EXPECT_EQ(f.saturation_moment.note, unsplit.split_note);
  EXPECT_FALSE(f.remanent_coercivity.has_value());
}
}  // namespace
