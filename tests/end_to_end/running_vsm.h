#pragma once
// The real `vsm` binary started in a VsmFolder: the folder as its working folder, stdin
// from /dev/null, stdout and stderr to stderr.txt, in a process group of its own.
// VsmFolder::run waits for it; other tests watch it while it goes (through /proc/<pid>)
// and may end it with a signal, or stop and continue its whole group.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"

class RunningVsm {
 public:
  // environment: "NAME=value" entries that replace or add to the test's own environment.
  RunningVsm(const VsmFolder& folder, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {});
  // A child still running is killed and reaped, so a failed test leaves no process behind.
  ~RunningVsm();
  RunningVsm(const RunningVsm&) = delete;
  RunningVsm& operator=(const RunningVsm&) = delete;

  pid_t pid() const { return pid_; }
  // The controller that the guardian (pid()) forked; -1 while there is none.
  pid_t controller_pid() const;
  // False once the child has ended (it is then reaped and its outcome kept).
  bool running();
  // Polls every few ms until ready() holds (true), or until the child ends or limit_s of
  // wall time have passed (false). The limit only keeps a broken test from hanging.
  bool wait_until(const std::function<bool()>& ready, double limit_s);
  void send(int signal) const;
  // To every process of its group: the program and whatever it started.
  void send_to_group(int signal) const;
  // Waits for the child to end.
  VsmFolder::Outcome finish();

  // While it runs, from /proc: the controller's peak resident memory (VmHWM, KiB; 0 when
  // it cannot be read) and what each of its open file descriptors names.
  long peak_rss_kib() const;
  std::vector<std::string> open_files() const;

 private:
  void reap(bool block);

  pid_t pid_ = -1;
  double start_s_ = 0;
  std::optional<VsmFolder::Outcome> outcome_;
};
