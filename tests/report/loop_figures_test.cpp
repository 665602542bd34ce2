// Ms, Mr, Hc, Mr/Ms and Hcr of a record, their errors, and the figures a record cannot give.
#include "vsm-report/loop_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cycle_records.h"
#include "vsm-report/collection_report.h"

namespace {
// N = 4 (0, 100, 300, 500), kind "A" from H0. The descending branch is linear between its
// points: M = 30 at H = 2, -10 at H = -98, so Mr = 29.2 and Hc = 73 exactly; the remanence
// after -100 mT is 10 and after -300 mT -30, so Hcr = 150.
std::string loop_record(const std::string& mass, const std::string& his_errors = ".4",
                        const std::string& his_spreads = "0") {
  const std::string e = "," + his_errors + "\r\n";
  const std::string d = "," + his_spreads + ",";
  return "\"AMO\",\"LOOP\"," + mass + ",\"01/02/2003\"\r\n" +
         "\"REM\",0,0,0,.1\r\n\"REM\",100,0,20,.1\r\n\"REM\",300,0,40,.1\r\n"
         "\"REM\",500,0,50,.1\r\n"
         "\"REM\",0,0,50,.1\r\n\"REM\",-100,0,10,.1\r\n\"REM\",-300,0,-30,.1\r\n"
         "\"HIS\",0" +
         d + "0" + e + "\"HIS\",100" + d + "50" + e + "\"HIS\",300" + d + "90" + e + "\"HIS\",500" +
         d + "100" + e + "\"HIS\",300" + d + "95" + e + "\"HIS\",100" + d + "70" + e + "\"HIS\",2" +
         d + "30" + e + "\"HIS\",-98" + d + "-10" + e + "\"HIS\",-300" + d + "-80" + e;
}

SampleReport one_record(const std::string& text, std::optional<int> steps = 4) {
  std::vector<ReportIssue> issues;
  auto records = read_collection_text(text, "L.VSM", steps, issues);
  EXPECT_TRUE(issues.empty()) << issue_text(issues.front());
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? SampleReport{} : records[0];
}

TEST(LoopFigures, ValuesOfAKnownLoop) {
  const LoopFigures f = loop_figures(one_record(loop_record(".5")));
  ASSERT_TRUE(f.saturation_moment.has_value()) << f.saturation_moment.note;
  EXPECT_DOUBLE_EQ(*f.saturation_moment.value, 100);
  EXPECT_DOUBLE_EQ(f.saturation_moment.error, 0.4f);
  ASSERT_TRUE(f.remanence.has_value());
  EXPECT_NEAR(*f.remanence.value, 29.2, 1e-9);
  EXPECT_NE(f.remanence.note.find("lines 15-16"), std::string::npos) << f.remanence.note;
  ASSERT_TRUE(f.coercive_field.has_value());
  EXPECT_NEAR(*f.coercive_field.value, 73, 1e-9);
  EXPECT_NEAR(*f.squareness.value, 0.292, 1e-9);
  ASSERT_TRUE(f.remanent_coercivity.has_value());
  EXPECT_NEAR(*f.remanent_coercivity.value, 150, 1e-9);
  // Per mass: 100 uAm2 / 0.5 g = 200 uAm2/g = 0.2 Am2/kg.
  EXPECT_DOUBLE_EQ(*f.saturation_per_mass.value, 200);
  EXPECT_DOUBLE_EQ(f.saturation_per_mass.error, 0.8f);
  EXPECT_NEAR(*per_kilogram(f.saturation_per_mass).value, 0.2, 1e-12);
  EXPECT_NEAR(*f.remanence_per_mass.value, 58.4, 1e-9);
}

TEST(LoopFigures,
     RemanenceLiesBetweenThePointsNearestZeroFieldWhenTheBranchDoesNotFallMonotonically) {
  // Below the poles' remanent field, steps of 0, -2 and -4 mT read .03, +.96 and -1.11 mT:
  // the first sign change lies between the second and third points (which would give
  // about 24.6), but the remanence lies between the points nearest zero on either side.
  std::string text = loop_record(".5");
  const std::string tail = "\"HIS\",2,0,30,.4\r\n\"HIS\",-98,0,-10,.4\r\n\"HIS\",-300,0,-80,.4\r\n";
  text.replace(text.find(tail), tail.size(),
               "\"HIS\",.03,.01,30,.4\r\n\"HIS\",.96,.01,28,.4\r\n\"HIS\",-1.11,.01,20,.4\r\n");
  const LoopFigures f = loop_figures(one_record(text));
  ASSERT_TRUE(f.remanence.has_value()) << f.remanence.note;
  const double t = 0.03 / (0.03 + 1.11);
  EXPECT_NEAR(*f.remanence.value, 30 + t * (20 - 30), 1e-4);
  EXPECT_NE(f.remanence.note.find("lines 15-17"), std::string::npos) << f.remanence.note;
}

TEST(LoopFigures, ErrorsCarriedFromDmAndDh) {
  // Hc lies at t = 0.75 between (H 2, M 30) and (H -98, M -10): dHc/dM = 2.5 mT per uAm2.
  const double from_moments = 2.5 * std::hypot(0.25 * 0.4, 0.75 * 0.4);
  LoopFigures f = loop_figures(one_record(loop_record(".5", ".4", "0")));
  EXPECT_NEAR(f.coercive_field.error, from_moments, 1e-6);
  // With dH = 1 and dM = 0 the fields' errors alone: sqrt(0.25^2 + 0.75^2) mT.
  f = loop_figures(one_record(loop_record(".5", "0", "1")));
  EXPECT_NEAR(f.coercive_field.error, std::hypot(0.25, 0.75), 1e-6);
  // Mr at t = 0.02 between the same points, slope dM/dH = 0.4: 0.4 x the same weights.
  EXPECT_NEAR(f.remanence.error, 0.4 * std::hypot(0.98, 0.02), 1e-6);
  EXPECT_NEAR(f.squareness.error, f.remanence.error / 100, 1e-9);
}

TEST(LoopFigures, WhatARecordCannotGiveIsEmptyWithTheReason) {
  const std::vector<float> steps = {0, 10, 20, 50, 100, 200, 300, 500};
  // Kind "R": no hysteresis curve, Mr from the remanence after +Hmax.
  LoopFigures f = loop_figures(one_record(cycle_record(steps, {"R", false, 0}), 8));
  EXPECT_FALSE(f.saturation_moment.has_value());
  EXPECT_EQ(f.saturation_moment.note, "no hysteresis curve");
  EXPECT_FALSE(f.coercive_field.has_value());
  EXPECT_EQ(f.coercive_field.note, "no hysteresis curve");
  EXPECT_FALSE(f.squareness.has_value());
  ASSERT_TRUE(f.remanence.has_value());
  EXPECT_NEAR(*f.remanence.value, TrueLoop{}.remanence_after_hmax(), 0.01);
  EXPECT_NE(f.remanence.note.find("remanence after +Hmax"), std::string::npos);
  ASSERT_TRUE(f.remanent_coercivity.has_value());
  EXPECT_FALSE(f.saturation_per_mass.has_value());

  // Kind "H": no Hcr. Turned at M = 0 after two points of Segment 3 (0 and -10 mT): the
  // branch reaches H = 0 but not M = 0.
  f = loop_figures(one_record(cycle_record(steps, {"H", false, 2}), 8));
  EXPECT_EQ(f.remanent_coercivity.note, "no remanence curve");
  EXPECT_TRUE(f.remanence.has_value());
  EXPECT_TRUE(f.saturation_moment.has_value());
  EXPECT_EQ(f.coercive_field.note, "the descending branch does not cross M = 0");

  // Mass 0 and a negative mass: no per-mass figures.
  f = loop_figures(one_record(loop_record("0")));
  EXPECT_TRUE(f.saturation_moment.has_value());
  EXPECT_EQ(f.saturation_per_mass.note, "mass 0 g");
  f = loop_figures(one_record(loop_record("-.05")));
  EXPECT_EQ(f.remanence_per_mass.note, "mass below 0 g");

  // A record that is not split gives nothing, each figure saying why.
  SampleReport unsplit;
  unsplit.split_note = "not split: a line of the record could not be read";
  f = loop_figures(unsplit);
  EXPECT_FALSE(f.remanent_coercivity.has_value());
  EXPECT_EQ(f.saturation_moment.note, unsplit.split_note);
}

TEST(LoopFigures, OurOwnRecordsGiveTheLoopTheyWereWrittenFrom) {
  // A finer StepSequence near the coercive fields keeps the linear interpolation close.
  const std::vector<float> steps = {0, 10, 20, 30, 40, 50, 60, 70, 80, 100, 150, 200, 300, 500};
  const TrueLoop loop;
  for (const bool start_at_hmax : {false, true}) {
    const LoopFigures f =
        loop_figures(one_record(cycle_record(steps, {"A", start_at_hmax, 0}), 14));
    EXPECT_NEAR(*f.saturation_moment.value, loop.descending(500), 0.01);
    EXPECT_NEAR(*f.remanence.value, loop.descending(0), 0.05);
    EXPECT_NEAR(*f.coercive_field.value, loop.hc, 0.5);
    EXPECT_NEAR(*f.remanent_coercivity.value, loop.hcr, 0.5);
    EXPECT_GT(f.coercive_field.error, 0);
  }
}
}  // namespace
