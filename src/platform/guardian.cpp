#include "platform/guardian.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "platform/card_zeroing.h"
#include "platform/guardian_trace.h"
#include "platform/parent_watch.h"
#include "platform/terminal_modes.h"

// The page the controller announces its clean ending on.
struct Guardian::Link {
  // An exit status read from waitpid lies in 0 to 255, so -1 cannot match one.
  std::atomic<int> clean_status{-1};
  static_assert(std::atomic<int>::is_always_lock_free, "shared by two processes");
};

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Every signal is blocked in the guardian and taken by its one wait, except job control
// (Ctrl-Z stops both processes as one job) and the faults of its own code; it never
// unblocks them again, so none can end it by its default action, even on its way out.
constexpr int kUnblockedSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGSEGV,
                                     SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// A fault signal sent by another process (kill, sigqueue) is dropped; one raised by a
// fault of the guardian's own code takes its default action when the fault repeats.
void on_fault_signal(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code <= 0) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
}

void catch_fault_signals_sent() {
  struct sigaction action {};
  action.sa_sigaction = on_fault_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int s : kFaultSignals) sigaction(s, &action, nullptr);
}

bool is_stop_request(int signal) {
  return signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT;
}

std::int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

timespec as_timespec(std::int64_t ns) {
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

bool is_crash(int signal) {
  for (int s : kCrashSignals)
    if (s == signal) return true;
  return false;
}

// Appends pieces to a fixed buffer, cutting what does not fit.
class LineWriter {
 public:
  // One byte of room is held back for the newline that describe_unclean_end adds, so room must be
  // at least 1.
  LineWriter(char* out, std::size_t room) : p_(out), end_(out + room - 1), start_(out) {}
  LineWriter& text(const char* s) {
    while (*s != '\0' && p_ != end_) *p_++ = *s++;
    return *this;
  }
  LineWriter& number(long n) {
    p_ = std::to_chars(p_, end_, n).ptr;
    return *this;
  }
  // to_chars writes a minus but no plus, hence the explicit one: 12.5 becomes "+12.50", -12.5
  // becomes "-12.50".
  LineWriter& signed_field(float mt) {
    if (mt >= 0 && p_ != end_) *p_++ = '+';
    const auto done = std::to_chars(p_, end_, mt, std::chars_format::fixed, 2);
    if (done.ec == std::errc{}) p_ = done.ptr;
    return *this;
  }
  std::size_t length() const { return static_cast<std::size_t>(p_ - start_); }

 private:
  char* p_;
  char* end_;
  char* start_;
};

// Continues after a partial write and retries after EINTR; any other error drops the rest
// silently.
void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Compared field by field, since padding bytes could make a memcmp of the whole structs differ.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

// With 0 announced, exit 0 is clean; exit 1 gives 4, and so does a SIGSEGV during the exit
// handlers. SIGKILL gives 3 whatever was announced.
EndVerdict judge_controller_end(int wait_status, int clean_status) {
  if (WIFEXITED(wait_status)) {
    const int status = WEXITSTATUS(wait_status);
    if (status == clean_status) return {true, status};
    return {false, kStatusControllerCrashed};
  }
  if (WIFSIGNALED(wait_status) && is_crash(WTERMSIG(wait_status)))
    return {false, kStatusControllerCrashed};
  return {false, kStatusStoppedFromOutside};
}

std::size_t describe_unclean_end(char* out, std::size_t room, int wait_status,
                                 std::optional<float> field_mt) {
  LineWriter line(out, room);
  line.text("vsm: the controller ");
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    // Null for a number without a description, hence the "?" below. SIGKILL reads "signal 9
    // (Killed)".
    const char* name = sigdescr_np(signal);
    line.text("was ended by signal ").number(signal).text(" (").text(name ? name : "?").text(")");
  } else {
    line.text("ended with status ")
        .number(WEXITSTATUS(wait_status))
        .text(" before setting the field DACs to 0");
  }
  line.text("; both field DACs were set to 0, ");
  if (field_mt)
    line.text("the field reads ").signed_field(*field_mt).text(" mT");
  else
    line.text("the field could not be read (pacer periods kept being lost)");
  const std::size_t length = line.length();
  out[length] = '\n';
  return length + 1;
}

std::size_t describe_escalation(char* out, std::size_t room, double grace_s) {
  LineWriter line(out, room);
  line.text("vsm: the controller had not stopped ")
      .number(std::lround(grace_s))
      .text(" s after it was asked to; it was killed");
  const std::size_t length = line.length();
  out[length] = '\n';
  return length + 1;
}

Guardian::Guardian(PortIo& card, GuardianTrace* trace, Clock& clock, Screen& screen)
    : no_keys_({}, nullptr),
      trace_(trace),
      ctx_{state_, trace != nullptr ? static_cast<PortIo&>(*trace) : card, screen, no_keys_,
           clock} {
  // MAP_SHARED lets the guardian see the child's store; in a private mapping it would stay in the
  // child's own copy.
  void* page =
      mmap(nullptr, sizeof(Link), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED)
    throw std::system_error(errno, std::generic_category(), "shared memory for the guardian");
  link_ = new (page) Link;
  have_terminal_ = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved_terminal_) == 0;
}

Guardian::~Guardian() {
  munmap(link_, sizeof(Link));
}

int Guardian::supervise(const std::function<ControllerEnd()>& controller) {
  sigset_t blocked, previous;
  sigfillset(&blocked);
  for (int s : kUnblockedSignals) sigdelset(&blocked, s);
  // A SIGCHLD ignored by whoever started vsm would reap the controller unseen.
  signal(SIGCHLD, SIG_DFL);
  // Nothing buffered before the fork may be written twice.
  std::cout.flush();
  std::fflush(nullptr);
  pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  const pid_t guardian = getpid();
  const pid_t child = fork();
  if (child < 0) {
    const int error_number = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::cerr << "vsm: cannot start the controller: " << std::strerror(error_number) << '\n';
    return 1;
  }
  if (child == 0) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    watch_parent(guardian);
    run_controller(controller);
  }
  catch_fault_signals_sent();
  if (root_drop_ != nullptr) {
    if (const char* failed = apply_privilege_drop(*root_drop_); failed != nullptr) {
      write_all(STDERR_FILENO, "vsm: the guardian keeps root: ", 30);
      write_all(STDERR_FILENO, failed, std::strlen(failed));
      write_all(STDERR_FILENO, "\n", 1);
    }
  }

  const int wait_status = wait_for_controller(child, blocked);
  const EndVerdict verdict = judge_controller_end(wait_status, link_->clean_status.load());
  // The signals stay blocked: the guardian returns only to end the program.
  return verdict.clean ? verdict.status : after_unclean_end(wait_status, verdict.status);
}

// Takes every blocked signal until the controller has ended: stop requests are passed on
// (SIGINT and SIGQUIT only when sent by a process: the terminal's own reach the controller
// directly), anything else is dropped. A controller that has not ended stop_grace_s after
// the first stop request is killed.
int Guardian::wait_for_controller(pid_t child, const sigset_t& waited) {
  const auto grace_ns = static_cast<std::int64_t>(stop_grace_s_ * 1e9);
  std::int64_t kill_at_ns = -1;
  for (;;) {
    siginfo_t info{};
    int signal;
    if (kill_at_ns < 0) {
      signal = sigwaitinfo(&waited, &info);
    } else {
      const std::int64_t left_ns = kill_at_ns - monotonic_now_ns();
      if (left_ns <= 0) {
        kill(child, SIGKILL);
        kill_at_ns = -1;
        escalated_ = true;
        continue;
      }
      const timespec left = as_timespec(left_ns);
      signal = sigtimedwait(&waited, &info, &left);
    }
    if (signal == SIGCHLD) {
      int wait_status = 0;
      if (waitpid(child, &wait_status, WNOHANG) == child) return wait_status;
    } else if (is_stop_request(signal)) {
      const bool from_terminal = (signal == SIGINT || signal == SIGQUIT) && info.si_code > 0;
      if (!from_terminal) kill(child, signal);
      if (kill_at_ns < 0 && !escalated_) kill_at_ns = monotonic_now_ns() + grace_ns;
    }
  }
}

void Guardian::run_controller(const std::function<ControllerEnd()>& controller) {
  const ControllerEnd end = controller();
  // Without an announcement even exit status 0 is judged unclean, and the guardian zeroes the
  // DACs.
  if (end.dacs_at_zero) link_->clean_status.store(end.status);
  // Not back through the guardian's frames: what they hold belongs to the guardian.
  std::exit(end.status);
}

int Guardian::after_unclean_end(int wait_status, int status) {
  const std::optional<float> field_mt = zero_dacs_and_read_field(ctx_);
  if (trace_ != nullptr) trace_->finish();
  restore_terminal();
  char line[256];
  if (escalated_)
    write_all(STDERR_FILENO, line, describe_escalation(line, sizeof line, stop_grace_s_));
  write_all(STDERR_FILENO, line, describe_unclean_end(line, sizeof line, wait_status, field_mt));
  return status;
}

// The controller's terminal front-end left the terminal raw on the alternate screen.
void Guardian::restore_terminal() {
  termios now{};
  if (!have_terminal_ || tcgetattr(STDIN_FILENO, &now) != 0 || same_settings(now, saved_terminal_))
    return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal_);
  // Discards keys typed but not yet read, so they do not reach the shell as commands.
  tcflush(STDIN_FILENO, TCIFLUSH);
  write_all(STDOUT_FILENO, kLeaveAlternateScreen, std::strlen(kLeaveAlternateScreen));
}
