// The window's display as a newcomer meets it: a DISPLAY that names no server gives one
// line saying why there is no window, and a display lost in the middle of a run is a stop
// from outside, with both DACs at 0 and one line saying so.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr double kLimit_s = 120;
constexpr const char* kXvfb = "/usr/bin/Xvfb";

// What the program said on stderr, without the leak checker's own summary of a sanitized
// build (between two lines of dashes) and blank lines.
std::string program_lines(const std::string& err) {
  std::istringstream in(err);
  std::string said;
  bool in_summary = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("-----")) {
      in_summary = !in_summary;
      continue;
    }
    if (!in_summary && !line.empty()) said += line + "\n";
  }
  return said;
}

TEST(Display, ADisplayThatDoesNotAnswerIsToldInOneLine) {
  VsmFolder folder("stale_display");
  folder.copy_demo_files();
  write_file(folder / "keys.txt", "f");
  RunningVsm vsm(folder, {"--keys", "keys.txt"},
                 {"DISPLAY=:4711", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent"});
  EXPECT_EQ(vsm.finish().status, 0);
  const std::string err = program_lines(folder.stderr_text());
  EXPECT_TRUE(err.starts_with("vsm: no window on DISPLAY=:4711: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// An X server of its own, ended while the program waits at a question in its window.
TEST(Display, ALostDisplayStopsTheRunInOrder) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  const std::string display = ":" + std::to_string(500 + getpid() % 400);
  const pid_t server = fork();
  if (server == 0) {
    execl(kXvfb, kXvfb, display.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(server, 0);
  const fs::path socket = "/tmp/.X11-unix/X" + display.substr(1);
  for (int i = 0; i < 500 && !fs::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  VsmFolder folder("lost_display");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100"));
  write_file(folder / "keys.txt", SessionKeys().start_and_calibrate().text());
  RunningVsm vsm(folder,
                 {"--display", "window", "--keys", "keys.txt", "--speed", "fast", "--trace",
                  "trace.txt", "--screen-log", "screen.txt"},
                 {"DISPLAY=" + display, "WAYLAND_DISPLAY="});
  const bool at_configuration = vsm.wait_until(
      [&] { return read_file(folder / "screen.txt").find("[Config. 1/5]") != std::string::npos; },
      kLimit_s);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  ASSERT_TRUE(at_configuration) << folder.stderr_text();

  EXPECT_EQ(vsm.finish().status, 3);
  EXPECT_EQ(program_lines(folder.stderr_text()),
            "vsm: the display was lost; both field DACs were set to 0\n");
  const auto loads = dac_loads(read_trace(folder / "trace.txt"));
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);
}
}  // namespace
