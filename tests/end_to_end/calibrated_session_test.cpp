// A whole session of the real program against the simulated bench, judged from its
// Collection files alone: after the calibration, the soft ferrite without a holder; the
// empty holder 3 measured into the holder file; the ferrite again in holder 3, corrected by
// that file; the paramagnetic salt. Every figure is compared with what the bench really
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "end_to_end/bench_truth.h"
#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"
#include "vsm-report/loop_figures.h"

namespace {

constexpr int kSteps = kTwentyStepCount;

// The last digit of a number in the file: every value is rounded to 2 decimals.
constexpr double kFileRounding = 0.005;

// The same figure of two records of one sample agrees within the errors the report gives
// it (as standard errors, to three of them) and the file's rounding.
void expect_same_figure(const Figure& a, const Figure& b, const char* what) {
  ASSERT_TRUE(a.has_value() && b.has_value()) << what << ": " << a.note << " / " << b.note;
  const double allowed = 3 * std::hypot(a.error, b.error) + 2 * kFileRounding;
  EXPECT_NEAR(*a.value, *b.value, allowed) << what;
  std::cout << what << ": " << *a.value << " +- " << a.error << " without holder, " << *b.value
            << " +- " << b.error << " corrected for holder 3\n";
}

TEST(CalibratedSession, MomentsFieldsAndHolderCorrectionAreTheBenchs) {
  const BenchConfig bench = session_bench();
  const SampleParameters& ferrite = bench.samples.at("FERRITA");
  const SampleParameters& salt = bench.samples.at("PARA");
  const SampleParameters& holder3 = *bench.holders[3];

  VsmFolder folder("calibrated_session");
  write_file(folder / "VSM.INI", settings_text(kTwentySteps));
  SessionKeys keys;
  keys.start_and_calibrate();
  keys.configure("dados", 'A', 'P').sample("FERRITA", 0, "1").menu('C');
  // The holder file named by VSM.INI is a Collection of the empty holders.
  keys.configure("portas.vsm", 'A', 'P').sample("PORTA3", 0, "0.28").menu('C');
  keys.configure("dados", 'A', 'P').sample("FERRITA", 3, "1.28").menu('P');
  keys.sample("PARA", 0, "0.2").menu('F');
  const auto run = folder.run_with_keys(
      keys.text(), {"--bench", session_bench_path(), "--screen-log", "screen.txt"});
  std::cout << "four N = 20 \"A\"/\"P\" Samples: wall " << run.wall_s << " s\n";
  ASSERT_EQ(run.status, 0) << folder.stderr_text();

  // The holder file was taken: the total mass was asked for, not the refusal.
  const auto prompts = prompt_rows(read_file(folder / "screen.txt"));
  EXPECT_EQ(
      std::count_if(prompts.begin(), prompts.end(),
                    [](const std::string& row) {
                      return row.starts_with("[Medid. 3/4] Massa [g]: amostra + porta-amost.");
                    }),
      1);

  expect_collection_lines(folder / "PORTAS.VSM");
  expect_collection_lines(folder / "DADOS.VSM");
  const auto holders = read_records(folder / "PORTAS.VSM", kSteps);
  const auto samples = read_records(folder / "DADOS.VSM", kSteps);
  ASSERT_EQ(holders.size(), 1u);
  ASSERT_EQ(samples.size(), 3u);
  const SampleReport& holder = holders[0];
  const SampleReport& plain = samples[0];
  const SampleReport& corrected = samples[1];
  const SampleReport& paramagnet = samples[2];
  const std::vector<std::pair<const SampleReport*, std::pair<const char*, float>>> expected = {
      {&holder, {"PORTA3", 0.28f}},
      {&plain, {"FERRITA", 1.0f}},
      {&corrected, {"FERRITA", 1.0f}},  // 1.28 g in all, less the holder's 0.28 g
      {&paramagnet, {"PARA", 0.2f}}};
  for (const auto& [record, name_and_mass] : expected) {
    EXPECT_EQ(record->name, name_and_mass.first);
    EXPECT_NEAR(record->mass, name_and_mass.second, 1e-6) << record->name;
    expect_complete_record(*record, kSteps);
    ASSERT_EQ(record->split, SplitMethod::counts);
    // vsm-report takes each record's unrounded points from the journal the program wrote.
    EXPECT_TRUE(record->from_journal) << record->name << ": " << record->journal_note;
  }
  EXPECT_EQ(holder.mass_typed, "0.28");
  EXPECT_EQ(plain.mass_typed, "1");
  EXPECT_EQ(corrected.mass_typed, "1.28");
  EXPECT_EQ(paramagnet.mass_typed, "0.2");
  EXPECT_EQ(samples[1].first_line, samples[0].last_line + 1);
  EXPECT_EQ(samples[2].first_line, samples[1].last_line + 1);

  // The calibrated moment scale: the salt's moment is chi m H / mu0 at every field.
  const double scale_ratio = expect_true_branch(paramagnet, salt, 100);
  std::cout << "moment_scale found " << scale_ratio * true_moment_scale(bench)
            << " uAm2 per unit, true " << true_moment_scale(bench) << "\n";
  // The ferrite's moments where its loop is closed, and its loop's figures.
  expect_true_branch(plain, ferrite, true_closure_field_mt(ferrite));
  expect_true_loop_figures(plain, ferrite, 0.02, 0.05);
  // The empty holder is a diamagnet of the bench's holder 3.
  expect_true_branch(holder, holder3, 300);

  // Corrected for its holder, the ferrite in holder 3 is the ferrite alone. The holder's own
  // moment at +Hmax is far beyond what the comparison allows.
  const LoopFigures alone = loop_figures(plain);
  const LoopFigures in_holder = loop_figures(corrected);
  expect_same_figure(alone.moment_at_max, in_holder.moment_at_max, "M(Hmax) [uAm2]");
  expect_same_figure(alone.saturation_moment, in_holder.saturation_moment, "Ms [uAm2]");
  expect_same_figure(alone.remanence, in_holder.remanence, "Mr [uAm2]");
  expect_same_figure(alone.coercive_field, in_holder.coercive_field, "Hc [mT]");
  EXPECT_GT(std::fabs(holder.hysteresis.segment[2].front().moment),
            20 * (3 * std::hypot(alone.moment_at_max.error, in_holder.moment_at_max.error) +
                  2 * kFileRounding));
  // Point by point where the loop is closed: the same step was applied at a field a little
  // different, and there the moment follows the field by the reversible susceptibility.
  const auto plain_points = descending_branch(plain.hysteresis);
  const auto corrected_points = descending_branch(corrected.hysteresis);
  ASSERT_EQ(plain_points.size(), corrected_points.size());
  for (std::size_t i = 0; i < plain_points.size(); ++i) {
    const CurvePoint &a = plain_points[i], &b = corrected_points[i];
    if (std::fabs(a.field) < true_closure_field_mt(ferrite)) continue;
    const double field_apart_mt =
        std::fabs(a.field - b.field) + a.field_spread + b.field_spread + 2 * kFileRounding;
    EXPECT_NEAR(b.moment, a.moment,
                3 * std::hypot(a.moment_error, b.moment_error) + 2 * kFileRounding +
                    ferrite.reversible_susceptibility_uam2_per_mt * field_apart_mt)
        << "line " << b.line << " at " << b.field << " mT";
  }
}

}  // namespace
