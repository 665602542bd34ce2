// The shipped demo: demo/PORTAS.VSM (made by tools/make-demo-holders) holds the bench's
// empty holders 1 to 9 measured with the demo VSM.INI, so every holder number is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/run_state.h"
#include "end_to_end/bench_truth.h"
#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"
#include "runcontrol/item_reader.h"
#include "runcontrol/settings_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemo = fs::path(VSM_SOURCE_DIR) / "demo";

// The tests take the step count and the holder file's name from the demo's own VSM.INI, read over
// a default RunState, so they follow that file when it changes.
RunState demo_settings() {
  RunState state;
  ItemReader reader = ItemReader::open((kDemo / "VSM.INI").string());
  read_settings_values(state, reader);
  return state;
}

TEST(DemoHolders, TheHolderFileHoldsTheBenchsEmptyHoldersForTheDemoSettings) {
  const RunState settings = demo_settings();
  const int steps = static_cast<int>(settings.step_count);
  const fs::path holder_file = kDemo / settings.holder_file_name;
  expect_collection_lines(holder_file);
  const auto records = read_records(holder_file, steps);
  ASSERT_EQ(records.size(), 9u);
  const BenchConfig bench = session_bench();
  // The file's order counts as well as its content: records[0] must be PORTA1 and records[8]
  // PORTA9. The size check above keeps the index in range.
  for (int n = 1; n <= 9; ++n) {
    const SampleReport& record = records[n - 1];
    SCOPED_TRACE(record.name);
    const SampleParameters& holder = *bench.holders[n];
    EXPECT_EQ(record.name, "PORTA" + std::to_string(n));
    EXPECT_NEAR(record.mass, holder.mass_g, 1e-6);
    expect_complete_record(record, steps);
    // The median it returns is not needed here; the call itself makes the check of each point.
    expect_true_branch(record, holder, 300);
  }
}

TEST(DemoHolders, TheDemoSessionTakesEveryHolderNumber) {
  VsmFolder folder("demo_holders");
  folder.copy_demo_files();
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'A', 'P');
  // P goes on to another Sample after each of the first eight; F after the ninth ends the session,
  // so that the run can exit with status 0.
  for (int n = 1; n <= 9; ++n) keys.aborted_sample("X", n, "1").menu(n < 9 ? 'P' : 'F');
  const auto run = folder.run_with_keys(keys.text(), {"--screen-log", "screen.txt"});
  ASSERT_EQ(run.status, 0) << folder.stderr_text();
  const auto prompts = prompt_rows(read_file(folder / "screen.txt"));
  // Rows are matched by their start, so whatever follows the question on its row does not matter.
  const auto asked = [&](const std::string& text) {
    return std::count_if(prompts.begin(), prompts.end(),
                         [&](const std::string& row) { return row.starts_with(text); });
  };
  // One mass question for each of the nine Samples and no complaint about a holder: each number
  // was taken at its first entry.
  EXPECT_EQ(asked("[Medid. 3/4] Massa [g]: amostra + porta-amost."), 9);
  EXPECT_EQ(asked("[Medid. 3/4] N.o de etapas/nome do porta-amostra ruim."), 0);
  // Each Sample was aborted, so no Collection file may be left under the name given as dados.
  EXPECT_FALSE(fs::exists(folder / "DADOS.VSM"));
}

}  // namespace
