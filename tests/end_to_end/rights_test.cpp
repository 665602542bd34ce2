// Rights last only as long as the set-up: once the scheduling is set and memory locked, the
// guardian and the controller both hold no capability at all, as /proc tells.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr double kLimit_s = 60;

// The line "Name:\t..." of /proc/PID/status, without its name; empty when unreadable.
std::string status_field(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(name + ":\t")) return line.substr(name.size() + 2);
  return {};
}

TEST(Rights, NeitherProcessKeepsACapabilityAfterSetUp) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root brings capabilities to give up";
  VsmFolder folder("rights");
  write_file(folder / "VSM.INI", settings_text("0,500"));
  // No key: the run ends at the first question, after the start-up's DAC loads and the
  // zeroing at the instrument's own pace, seconds with both processes set up.
  write_file(folder / "keys.txt", "");
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "realtime",
                          "--realtime-priority"});
  constexpr const char* kNone = "0000000000000000";
  // The controller sets itself up after the fork.
  ASSERT_TRUE(run.wait_until(
      [&] {
        return run.controller_pid() > 0 && status_field(run.controller_pid(), "CapEff") == kNone;
      },
      kLimit_s))
      << folder.stderr_text();
  for (const pid_t pid : {run.pid(), run.controller_pid()}) {
    EXPECT_EQ(status_field(pid, "CapEff"), kNone) << pid;
    EXPECT_EQ(status_field(pid, "CapPrm"), kNone) << pid;
    EXPECT_EQ(status_field(pid, "CapInh"), kNone) << pid;
    EXPECT_EQ(status_field(pid, "CapAmb"), kNone) << pid;
  }
  // Root held the right to shrink the bounding set, so it is empty as well.
  EXPECT_EQ(status_field(run.controller_pid(), "CapBnd"), kNone);
  run.finish();
}

}  // namespace
