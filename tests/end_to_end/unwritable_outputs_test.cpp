// Files the run is to write are tried before anything is measured: a Collection file in a
// folder that cannot be written is told at the configuration, and a screenshot path that
// cannot take the picture ends the run before the card is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr double kLimit_s = 120;

bool contains(const std::vector<std::string>& rows, const std::string& start) {
  for (const std::string& row : rows)
    if (row.starts_with(start)) return true;
  return false;
}

// Root writes into a read-only folder all the same, so a test run as root has the
// program give root up to the user "nobody" (as it gives it up to the user who ran sudo);
// a test run as a user keeps that user.
std::vector<std::string> unprivileged_environment() {
  if (geteuid() != 0) return {};
  return {"SUDO_UID=65534", "SUDO_GID=65534"};
}

TEST(UnwritableOutputs, AReadOnlyFolderIsToldAtTheConfigurationBeforeTheSample) {
  VsmFolder folder("read_only_folder");
  VsmFolder log_folder("read_only_folder_log");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'H', 'P');
  keys.sample("FERRITA", 0, ".1").menu('F');
  write_file(folder / "keys.txt", keys.text());
  write_file(folder / "stderr.txt", "");
  std::vector<fs::path> before;
  for (const auto& entry : fs::directory_iterator(folder.path())) before.push_back(entry.path());
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  ASSERT_EQ(chmod(log_folder.path().c_str(), 0777), 0);
  const std::string log = (log_folder / "screen.txt").string();

  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--screen-log", log},
                 unprivileged_environment());
  const VsmFolder::Outcome outcome = run.finish();
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);

  // The keys meant for the strategy questions go to the retry question, which takes
  // none of them as a new name that can be written; the keys then run out.
  EXPECT_EQ(outcome.status, 3) << folder.stderr_text();
  const std::vector<std::string> prompts = prompt_rows(read_file(log));
  EXPECT_TRUE(contains(prompts, "Erro (Permission denied). Outro arquivo (<CR> repete)?"))
      << read_file(log);
  EXPECT_FALSE(contains(prompts, "[Config. 2/5]"));
  EXPECT_FALSE(contains(prompts, "[Medid. 1/4]"));
  EXPECT_NE(folder.stderr_text().find("cannot write the Collection file DADOS.VSM: Permission "
                                      "denied"),
            std::string::npos)
      << folder.stderr_text();
  std::vector<fs::path> after;
  for (const auto& entry : fs::directory_iterator(folder.path())) after.push_back(entry.path());
  EXPECT_EQ(after.size(), before.size());
}

TEST(UnwritableOutputs, AScreenshotThatCannotBeWrittenEndsTheRunBeforeThePorts) {
  VsmFolder folder("screenshot_nodir");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  const VsmFolder::Outcome outcome =
      folder.run_with_keys(SessionKeys().start_and_calibrate().text(),
                           {"--screenshot", "nodir/\x1b[2J.png", "--trace", "trace.txt"});
  EXPECT_EQ(outcome.status, 2);
  // The name's control character escaped, as everything quoted from outside.
  EXPECT_NE(folder.stderr_text().find("vsm: cannot create the screenshot nodir/\\x1b[2J.png: "
                                      "Path not found\n"),
            std::string::npos)
      << folder.stderr_text();
  if (fs::exists(folder / "trace.txt")) {
    EXPECT_TRUE(read_trace(folder / "trace.txt").empty());
  }
}
}  // namespace
