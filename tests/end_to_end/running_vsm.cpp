/*
 * Starts the program as a child process and lets a test watch, signal and wait for it. The
 * constructor forks and execs; after that, reap alone collects the child and fills outcome_ once,
 * and running, wait_until, finish and the destructor all go through it. Signals are sent only
 * while outcome_ is empty, because a reaped pid may be given to another process. The memory and
 * descriptor readers look through /proc at the child's own child, not at pid_.
 */
#include "end_to_end/running_vsm.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

double wall_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

}  // namespace

RunningVsm::RunningVsm(const VsmFolder& folder, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
  std::vector<char*> argv{const_cast<char*>(VSM_BINARY_PATH)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    // Names are compared up to the "=", so "ASAN_OPTIONS=" drops an inherited "ASAN_OPTIONS=x" and
    // the child sees one entry per replaced name.
    const bool replaced =
        std::any_of(environment.begin(), environment.end(),
                    [&](const std::string& x) { return name_of(x) == name_of(*e); });
    if (!replaced) envp.push_back(*e);
  }
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  start_s_ = wall_s();
  // Taken before the fork: if the parent dies before prctl takes effect, no death signal comes,
  // but getppid() then differs.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A run that waits without end must not outlive a test that is killed.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
    setpgid(0, 0);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(err, STDERR_FILENO);
    // Both streams share one open file and its offset, so neither overwrites the other.
    dup2(err, STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    close(err);
    close(in);
    execve(VSM_BINARY_PATH, argv.data(), envp.data());
    // Reached only if execve fails; _exit skips the exit handlers and stdio buffers copied from
    // the test.
    _exit(127);
  }
  // Also here, so that the group exists before the first signal to it, whichever runs first.
  if (pid_ > 0) setpgid(pid_, pid_);
}

RunningVsm::~RunningVsm() {
  if (pid_ > 0 && !outcome_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
}

void RunningVsm::reap(bool block) {
  if (outcome_ || pid_ <= 0) return;
  int status = 0;
  rusage usage{};
  // With WNOHANG, wait4 returns 0 while the child runs, and outcome_ stays empty for a later call.
  if (wait4(pid_, &status, block ? 0 : WNOHANG, &usage) != pid_) return;
  VsmFolder::Outcome outcome;
  outcome.wall_s = wall_s() - start_s_;
  outcome.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  outcome.peak_rss_kib = usage.ru_maxrss;
  // An end by signal has no exit code and is stored as -1.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome_ = outcome;
}

bool RunningVsm::running() {
  reap(false);
  return pid_ > 0 && !outcome_;
}

bool RunningVsm::wait_until(const std::function<bool()>& ready, double limit_s) {
  const double until_s = wall_s() + limit_s;
  while (wall_s() < until_s) {
    if (ready()) return true;
    // Asked once more, as the child may have met the condition just before it ended.
    if (!running()) return ready();
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

void RunningVsm::send(int signal) const {
  if (pid_ > 0 && !outcome_) kill(pid_, signal);
}

void RunningVsm::send_to_group(int signal) const {
  // A negative pid addresses the whole process group.
  if (pid_ > 0 && !outcome_) kill(-pid_, signal);
}

VsmFolder::Outcome RunningVsm::finish() {
  reap(true);
  return outcome_.value_or(VsmFolder::Outcome{});
}

pid_t RunningVsm::controller_pid() const {
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  pid_t child = -1;
  return children >> child ? child : -1;
}

long RunningVsm::peak_rss_kib() const {
  std::ifstream status("/proc/" + std::to_string(controller_pid()) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Drops the rest of the line, so the next word read is again a key.
    std::getline(status, key);
  }
  return 0;
}

std::vector<std::string> RunningVsm::open_files() const {
  std::vector<std::string> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(controller_pid()) + "/fd", error)) {
    std::error_code gone;  // a descriptor may close while it is listed
    const fs::path target = fs::read_symlink(entry.path(), gone);
    if (!gone) files.push_back(target.string());
  }
  return files;
}
