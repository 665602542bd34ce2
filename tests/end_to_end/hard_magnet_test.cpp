// The hard magnet of the bench gives more signal than the pick-up's converter takes at
// ATTENUATOR 1: the program asks for the ATTENUATOR during the cycle, and the moments
// measured before and after the change are all the magnet's true ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "end_to_end/bench_truth.h"
#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr int kSteps = kTwentyStepCount;

TEST(HardMagnet, AsksForTheAttenuatorAndItsMomentsStayRight) {
  const BenchConfig bench = session_bench();
  const SampleParameters& magnet = bench.samples.at("IMA");

  VsmFolder folder("hard_magnet");
  write_file(folder / "VSM.INI", settings_text(kTwentySteps));
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'A', 'P').sample("IMA", 0, "1");
  keys.confirm();  // "Colocar 'ATTENUATOR' em  10 e <CR>." during the virgin curve
  keys.confirm();  // "Colocar 'ATTENUATOR' em 1 e <CR>." at the end menu
  keys.menu('F');
  const auto run = folder.run_with_keys(
      keys.text(), {"--bench", session_bench_path(), "--screen-log", "screen.txt"});
  ASSERT_EQ(run.status, 0) << folder.stderr_text();

  const std::string log = read_file(folder / "screen.txt");
  const auto prompts = prompt_rows(log);
  const auto asked = [&](const std::string& text) {
    return std::count_if(prompts.begin(), prompts.end(),
                         [&](const std::string& row) { return row.starts_with(text); });
  };
  EXPECT_EQ(asked("Colocar 'ATTENUATOR' em  10 e <CR>."), 1);
  EXPECT_EQ(asked("Colocar 'ATTENUATOR' em 1 e <CR>."), 1);
  EXPECT_NE(log.find("Atenuacao:   10"), std::string::npos);

  const auto records = read_records(folder / "DADOS.VSM", kSteps);
  ASSERT_EQ(records.size(), 1u);
  const SampleReport& record = records[0];
  expect_complete_record(record, kSteps);
  ASSERT_EQ(record.split, SplitMethod::counts);

  // The virgin curve spans the change: its first points were measured at ATTENUATOR 1, the
  // later ones at 10. The floor is the noise of a moment at ATTENUATOR 10.
  {
    SCOPED_TRACE("virgin curve");
    expect_true_moments(
        record.hysteresis.segment[1],
        [&](double field_mt) { return true_virgin_moment(magnet, field_mt); }, 0, 0.02, 0.1);
  }
  const std::vector<CurvePoint> branch = descending_branch(record.hysteresis);
  const double max_field_mt = branch.front().field;
  {
    SCOPED_TRACE("descending branch");
    expect_true_moments(
        branch,
        [&](double field_mt) { return true_descending_moment(magnet, max_field_mt, field_mt); },
        true_closure_field_mt(magnet), 0.02);
  }
  expect_true_loop_figures(record, magnet, 0.02, 0.05);
}

}  // namespace
