// vsm --check-host on this machine: its report, the status that goes with its verdict, and
// a host made unfit by a busy task on the same processor, time-shared, with its hints.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uid_t kNobody = 65534;

struct CheckRun {
  int status = -1;
  std::string out;
};

void pin_to(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// vsm --check-host SECONDS; on processor (and as nobody) when asked.
CheckRun check_host(const std::string& seconds, int processor = -1, bool as_nobody = false) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (processor >= 0) pin_to(processor);
    if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(125);
    execl(VSM_BINARY_PATH, "vsm", "--check-host", seconds.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  CheckRun run;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CheckHost, ReportsItsFiguresAndAVerdictThatTheStatusFollows) {
  const CheckRun run = check_host("5");
  for (const char* line :
       {"vsm --check-host: a virtual 800 Hz pacer for 5 s", "\nrealtime: granted ",
        "\nport access: ", "\nwake-up lateness: ", "\npacer edges seen: ", "\nperiods lost: ",
        "\nacquisitions over their timing budget: ", "\nverdict: "})
    EXPECT_TRUE(has(run.out, line)) << line << " in\n" << run.out;
  // Five seconds of 800 Hz, less what was lost.
  const std::size_t at = run.out.find("pacer edges seen: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stol(run.out.substr(at + 18)), 3000) << run.out;
  const bool fit = has(run.out, "\nverdict: fit for measurement\n");
  EXPECT_EQ(run.status, fit ? 0 : 1) << run.out;
  if (!fit) {
    EXPECT_TRUE(has(run.out, "\nhint: ")) << run.out;
  }
  // A kernel built without ioperm (as on some virtual machines) is named for what it is.
  if (has(run.out, "\nport access: refused: ") && has(run.out, "Function not implemented")) {
    EXPECT_TRUE(has(run.out, "(this kernel lacks ioperm")) << run.out;
    EXPECT_TRUE(has(run.out, "\nhint: this kernel lacks ioperm")) << run.out;
  }
}

// Without FIFO priority (nobody may not have it) and with a busy task on its only
// processor, the pacer shares the processor and cannot keep its time.
TEST(CheckHost, ABusyTaskBesideATimeSharedPacerMakesTheHostUnfit) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the check as another user";
  const int processor = sched_getcpu();
  const pid_t busy = fork();
  if (busy == 0) {
    pin_to(processor);
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }
    _exit(1);
  }
  const CheckRun run = check_host("5", processor, true);
  kill(busy, SIGKILL);
  waitpid(busy, nullptr, 0);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(has(run.out, "\nverdict: not fit for measurement (")) << run.out;
  EXPECT_TRUE(has(run.out, "\nhint: FIFO priority was refused")) << run.out;
  EXPECT_TRUE(has(run.out, "\nhint: other tasks took ")) << run.out;
}

}  // namespace
