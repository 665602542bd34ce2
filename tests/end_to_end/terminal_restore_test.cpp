// The real `vsm` in a pseudo-terminal with the terminal front-end, its controller killed
// with SIGKILL while the terminal is raw on the alternate screen: the guardian puts the
// terminal's settings back as they were before the run and leaves the alternate screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

pid_t child_of(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

TEST(GuardianTerminal, AKilledControllerLeavesTheTerminalAsItWas) {
  VsmFolder folder("pty_restore");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  SessionKeys keys;  // the calibration, then the program waits for the terminal's keys
  write_file(folder / "keys.txt", keys.start_and_calibrate().text());

  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t vsm = fork();
  if (vsm == 0) {
    close(master);
    if (login_tty(slave) != 0 || chdir(folder.path().c_str()) != 0) _exit(126);
    execl(VSM_BINARY_PATH, VSM_BINARY_PATH, "--display", "terminal", "--speed", "fast", "--keys",
          "keys.txt", static_cast<char*>(nullptr));
    _exit(127);
  }

  // The terminal's output is read all along, so the program never waits on it.
  std::string output;
  std::size_t output_at_kill = std::string::npos;
  const auto read_output = [&] {
    pollfd in{master, POLLIN, 0};
    char bytes[4096];
    while (poll(&in, 1, 5) > 0) {
      const ssize_t n = read(master, bytes, sizeof bytes);
      if (n <= 0) return;
      output.append(bytes, static_cast<std::size_t>(n));
    }
  };
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - start < kLimit) {
    read_output();
    termios now{};
    const pid_t controller = child_of(vsm);
    if (output_at_kill == std::string::npos && controller > 0 && tcgetattr(slave, &now) == 0 &&
        (now.c_lflag & ICANON) == 0 && output.find("[Config. 1/5]") != std::string::npos) {
      output_at_kill = output.size();
      kill(controller, SIGKILL);
    }
    ended = waitpid(vsm, &status, WNOHANG) == vsm;
  }
  read_output();
  if (!ended) {
    kill(vsm, SIGKILL);
    waitpid(vsm, &status, 0);
  }
  ASSERT_TRUE(ended) << output;
  ASSERT_NE(output_at_kill, std::string::npos) << "the terminal never went raw: " << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(same_settings(before, after));
  const std::string after_kill = output.substr(output_at_kill);
  EXPECT_NE(after_kill.find("\x1b[?1049l"), std::string::npos) << after_kill;
  EXPECT_NE(after_kill.find("was ended by signal 9 (Killed); both field DACs were set to 0"),
            std::string::npos)
      << after_kill;
  close(master);
  close(slave);
}

}  // namespace
