// A key file's run on a host that keeps taking the processor away: the controller is
// stopped for 3 ms in every 20 ms once its Sample's cycle has begun (the simulated card on
// the wall clock at ten times its pace, so every sequence of the cycle loses periods). Its
// first sequence fails its repeats and the question three times in a row, and the run ends
// by itself, in order: its own status, one line on stderr, the Sample journalled as
// aborted, both DACs at 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr auto kStopped = std::chrono::milliseconds(3);
constexpr auto kEvery = std::chrono::milliseconds(20);
constexpr double kLimitS = 180;  // the test's own guard against a run that never ends
constexpr int kStatusCannotKeepTime = 5;

TEST(LosingTime, AKeyFileRunWhoseSequenceKeepsFailingEndsByItselfInOrder) {
  VsmFolder folder("losing_time");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,500"));
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'H', 'P').sample("FERRITA", 0, ".1").menu('F');
  write_file(folder / "keys.txt", keys.text());
  RunningVsm vsm(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "realtime:10",
                          "--screen-log", "screen.txt", "--trace", "trace.txt"});
  const bool in_sample = vsm.wait_until(
      [&] {
        return vsm.controller_pid() > 0 &&
               read_file(folder / "screen.txt").find("[Medid. 4/4]") != std::string::npos;
      },
      kLimitS);
  // A host too loaded for the calibration at ten times the wall clock ends it there.
  if (!in_sample && !vsm.running() && vsm.finish().status == kStatusCannotKeepTime)
    GTEST_SKIP() << "the calibration could not keep the card's time:\n" << folder.stderr_text();
  ASSERT_TRUE(in_sample) << folder.stderr_text();
  const pid_t controller = vsm.controller_pid();
  const auto start = std::chrono::steady_clock::now();
  while (vsm.running() &&
         std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kLimitS)) {
    kill(controller, SIGSTOP);
    std::this_thread::sleep_for(kStopped);
    kill(controller, SIGCONT);
    std::this_thread::sleep_for(kEvery - kStopped);
  }
  const VsmFolder::Outcome outcome = vsm.finish();
  const std::string err = folder.stderr_text();
  ASSERT_EQ(outcome.status, kStatusCannotKeepTime) << err;

  // One line says what kept losing time and where to look.
  std::istringstream lines(err);
  int told = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find("attempts in a row") != std::string::npos) {
      ++told;
      EXPECT_NE(line.find("vsm --check-host"), std::string::npos) << line;
    }
  EXPECT_EQ(told, 1) << err;

  // The last two loads, each load repeated at once after lost periods counted once.
  std::vector<DacLoad> loads;
  for (const DacLoad& load : read_trace_end(folder / "trace.txt").loads)
    if (loads.empty() || loads.back() != load) loads.push_back(load);
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);

  EXPECT_FALSE(std::filesystem::exists(folder / "DADOS.VSM"));
  std::istringstream journal(read_file(folder / "DADOS.VSM.jsonl"));
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(journal, line);)
    records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 2u) << err;
  EXPECT_EQ(records[1]["type"], "sample");
  EXPECT_EQ(records[1]["name"], "FERRITA");
  EXPECT_EQ(records[1]["aborted"], true);
  std::cout << "ended after " << outcome.wall_s << " s\n" << err;
}

}  // namespace
