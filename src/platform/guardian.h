#pragma once
// The guardian: `vsm` as a small supervising process. It sets up what both processes need
// (its own way to the card, the terminal's saved settings) and forks the controller, which
// does all the work. When the controller ends in any way other than its own clean ending
// (its exit status with both DACs at 0, told through a page of shared memory), the guardian
// sets the card's PPIs up again, loads 0 into the fine and then the main DAC, reads the
// field once, restores the terminal, says on stderr what ended the controller and exits
// with status 3 (stopped from outside) or 4 (crashed). It touches the card only once the
// controller has been reaped, so a controller killed in the middle of an access cannot
// leave it waiting on anything. It does nothing else: no keyboard, no allocation and no
// file opened after the fork but the trace it appends to. It forwards SIGTERM and SIGHUP
// (and SIGINT and SIGQUIT sent by another process) to the controller, which stops in
// order; Ctrl-C and Ctrl-\ typed in the terminal reach the controller directly. A
// controller still there stop_grace_s after a stop was asked of it (stopped, or stuck) is
// killed with SIGKILL and the card zeroed. Every other signal is taken and dropped: none
// ends the guardian.
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "core/context.h"
#include "core/run_state.h"
#include "platform/host_keyboard.h"
#include "platform/privileges.h"

class Clock;
class GuardianTrace;
class PortIo;
class Screen;

inline constexpr int kStatusStoppedFromOutside = 3;
inline constexpr int kStatusControllerCrashed = 4;

// How long a controller asked to stop may take, in the instrument's time: the longest
// converter sequence it finishes first (a moment acquisition, 5.5 s), the two loads of 0
// (1.8 s) and the repeats of a sequence or two that lose pacer periods on a busy host.
inline constexpr double kStopGraceInstrumentS = 15;
// In wall time, never less than this: a fast simulation stops at the speed of the host.
inline constexpr double kStopGraceMinimumS = 10;

// How the controller's run ended: its exit status, and whether it left both field DACs at
// 0 (its clean ending).
struct ControllerEnd {
  int status = 0;
  bool dacs_at_zero = true;
};

// What the guardian makes of an end reported by waitpid: clean when the controller exited
// with the status it announced (clean_status, -1 for none); otherwise the status to exit
// with, 4 for a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, or an exit it did not
// announce) and 3 for any other signal.
struct EndVerdict {
  bool clean = false;
  int status = 0;
};
EndVerdict judge_controller_end(int wait_status, int clean_status);

// The guardian's line on stderr after an unclean end, written into out (room bytes at
// least 256) without allocating; returns its length. No field: it could not be read.
std::size_t describe_unclean_end(char* out, std::size_t room, int wait_status,
                                 std::optional<float> field_mt);

// The line said before the unclean end's when the controller had to be killed.
std::size_t describe_escalation(char* out, std::size_t room, double grace_s);

class Guardian {
 public:
  // card: the guardian's way to the card (the real ports, or a SimulatedInstrument over the
  // shared card); trace, when not null, wraps card and appends to the trace file. clock and
  // screen complete the Context the zeroing runs in. All of it is made before the fork.
  Guardian(PortIo& card, GuardianTrace* trace, Clock& clock, Screen& screen);
  ~Guardian();
  Guardian(const Guardian&) = delete;
  Guardian& operator=(const Guardian&) = delete;

  // Forks the controller, which runs controller() with the signal mask the program started
  // with and exits with its status; waits for it and returns the status vsm ends with.
  int supervise(const std::function<ControllerEnd()>& controller);

  // After the fork the guardian gives root up as planned (its port access stays with it):
  // it needs no right beyond the card it already holds.
  void give_up_root_after_fork(const PrivilegeDrop* drop) { root_drop_ = drop; }

  // The wall time a controller has to end after the first stop request (see above).
  void set_stop_grace_s(double seconds) { stop_grace_s_ = seconds; }

 private:
  struct Link;
  [[noreturn]] void run_controller(const std::function<ControllerEnd()>& controller);
  int wait_for_controller(pid_t child, const sigset_t& waited);
  int after_unclean_end(int wait_status, int status);
  void restore_terminal();

  RunState state_;
  HostKeyboard no_keys_;
  GuardianTrace* trace_;
  Context ctx_;
  termios saved_terminal_{};
  bool have_terminal_ = false;
  Link* link_ = nullptr;
  const PrivilegeDrop* root_drop_ = nullptr;
  double stop_grace_s_ = kStopGraceInstrumentS;
  bool escalated_ = false;  // the controller was killed for not stopping
};
