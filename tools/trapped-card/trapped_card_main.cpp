// tools/trapped-card: runs a program (vsm --instrument ports) with the trapped card preloaded
// and serves the card from one simulated instrument on the wall clock.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "card_mailbox.h"
#include "card_options.h"
#include "card_server.h"
#include "core/file_errors.h"
#include "core/program_version.h"
#include "instrument/port_trace.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/edge_lateness_recorder.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "platform/command_line.h"
#include "platform/realtime_setup.h"
#include "platform/system_clock.h"
#include "screen_operator.h"

namespace {

using namespace trapped_card;

constexpr int kStatusUsage = 2;
constexpr int kStatusFailure = 1;
constexpr int kStatusCannotRun = 127;
// A program killed by a signal is reported the way shells do it, as 128 plus the signal's number.
constexpr int kStatusSignalBase = 128;
constexpr std::uint64_t kDefaultSeed = 1;
constexpr double kMedian = 0.5, kNearlyAll = 0.999;
constexpr std::int64_t kServerSpinWindowNs = 100'000'000;
constexpr const char* kLibraryName = "libtrapped-card.so";

// A global because the signal handler takes no argument of ours. It is 0 until the fork, and 0
// again in the child.
pid_t program_pid = 0;

void report(const std::string& message) {
  std::cerr << "trapped-card: " << message << '\n';
}

void pass_signal_on(int signal) {
  // The guard matters: kill with 0 would signal the wrapper's whole process group, and with -1
  // every process it may signal.
  if (program_pid > 0) kill(program_pid, signal);
}

// The library sits beside this program in the build.
std::string library_path() {
  // The child calls this before exec, while /proc/self/exe still names the wrapper.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / kLibraryName).string();
}

// Makes the memory shared by the server and the program. A mapping does not survive exec, so fd is
// handed back for the preloaded library to map the same pages again. Returns null on failure, with
// errno left for the caller's message.
Mailbox* create_mailbox(int& fd, bool refuse_ioperm, bool card_faster_than_wall) {
  fd = memfd_create("trapped-card", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, sizeof(Mailbox)) != 0) return nullptr;
  void* page = mmap(nullptr, sizeof(Mailbox), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return nullptr;
  auto* mailbox = new (page) Mailbox;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  // Robust, so a process that dies holding the lock does not leave the others waiting forever: the
  // next one to lock it is told that the owner died.
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&mailbox->lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  // Called before the fork, so this is the wrapper's own process, which the library probes to
  // learn whether the server is still there.
  mailbox->server_pid = getpid();
  mailbox->refuse_port_access = refuse_ioperm ? 1 : 0;
  mailbox->card_faster_than_wall = card_faster_than_wall ? 1 : 0;
  // Written after the other fields: the library takes the mailbox only when it finds this value.
  mailbox->magic = kMailboxMagic;
  return mailbox;
}

// The child's side of the fork: it either becomes the program or exits, and never returns into
// main, where it would go on as a second server.
[[noreturn]] void run_program(const CardOptions& options, int mailbox_fd, int screen_log_fd) {
  // The two descriptors outlive exec; nothing else of the wrapper's does.
  fcntl(mailbox_fd, F_SETFD, 0);
  fcntl(screen_log_fd, F_SETFD, 0);
  setenv(kMailboxFdVariable, std::to_string(mailbox_fd).c_str(), 1);
  std::string preload = library_path();
  // The card's library goes first, so its ioperm, iopl and clock_nanosleep are found before those
  // of any other preloaded library, which stay in the list after it.
  if (const char* others = std::getenv("LD_PRELOAD"); others != nullptr && *others != '\0')
    preload += std::string(":") + others;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  // The wrapper's own option follows the user's arguments. With descriptor 5, for example, the
  // program gets "--screen-log /dev/fd/5".
  std::vector<std::string> args = options.command;
  args.push_back("--screen-log");
  args.push_back("/dev/fd/" + std::to_string(screen_log_fd));
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until exec.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when exec failed. _exit leaves out the exit handlers and stream buffers the child
  // inherited from the wrapper.
  std::cerr << "trapped-card: cannot run " << args[0] << ": " << std::strerror(errno) << '\n';
  _exit(kStatusCannotRun);
}

std::string groups_text(const Credentials& c) {
  std::string text;
  // group_count is what getgroups returned, so it can be -1 after a failure; the loop then does
  // not run.
  for (int i = 0; i < c.group_count && i < Credentials::kMaxGroups; ++i)
    text += (i > 0 ? "," : "") + std::to_string(c.groups[i]);
  return text.empty() ? "none" : text;
}

void report_served(const ServedProgram& served, const Mailbox& mailbox,
                   const ScreenOperator& screen_operator, const EdgeLatenessRecorder& recorder) {
  report(std::to_string(served.accesses) + " port access(es) answered, " +
         std::to_string(screen_operator.screens_read()) + " screen(s) read");
  // The counter goes on rising when the slots are used up, while only the first kMaxProcesses are
  // ever filled. Without the limit the loop would read past the array.
  const int processes = std::min(mailbox.processes.load(), Mailbox::kMaxProcesses);
  for (int i = 0; i < processes; ++i) {
    const Credentials& c = mailbox.first_access[i];
    report("process " + std::to_string(c.pid) + " made its first access as uid " +
           std::to_string(c.uid) + " (effective " + std::to_string(c.euid) + "), gid " +
           std::to_string(c.gid) + " (effective " + std::to_string(c.egid) + "), groups " +
           groups_text(c));
  }
  // With no edge seen there is no lateness to report, so the line is left out.
  if (recorder.falls() > 0)
    report("pacer edges seen: " + std::to_string(recorder.falls()) + ", late by median " +
           lateness_text(recorder.lateness_quantile_ns(kMedian)) + ", 99.9 % within " +
           lateness_text(recorder.lateness_quantile_ns(kNearlyAll)) + ", at most " +
           lateness_text(recorder.max_lateness_ns()) + "; " +
           std::to_string(recorder.missed_periods()) + " period(s) missed");
}

// Turns the status from waitpid into the wrapper's own: a program that exits with 3 gives 3, one
// killed by SIGSEGV (11) gives 139.
int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return kStatusSignalBase + WTERMSIG(wait_status);
  return kStatusFailure;
}

}  // namespace

// Everything the program needs (mailbox, pipe, lock file, environment) is made before the fork so
// that the child inherits it. The parent then serves the card until the program has ended, and
// only after that removes the lock file, closes the trace and reports.
int main(int argc, char** argv) {
  CardOptions options;
  BenchConfig bench;
  try {
    options = parse_card_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version) {
      std::string reason;
      if (write_standard_output(
              options.help ? card_usage() : program_version_text("trapped-card") + '\n', reason))
        return 0;
      report("standard output: " + reason);
      return kStatusFailure;
    }
    bench = options.bench_path.empty() ? default_bench() : load_bench_file(options.bench_path);
  } catch (const CardOptionError& e) {
    std::cerr << command_line_error_text("trapped-card", e.message) << '\n';
    return kStatusUsage;
  } catch (const FileError& e) {
    report(e.message);
    return kStatusUsage;
  }
  // Opened before anything is started, so a bad path ends the run before the program has touched
  // the card.
  std::ofstream trace;
  if (!options.trace_path.empty()) {
    trace.open(options.trace_path, std::ios::binary | std::ios::trunc);
    if (!trace) {
      report("cannot create the trace file " + options.trace_path);
      return kStatusUsage;
    }
  }

  int mailbox_fd = -1;
  // Only a speed above 1 sets the flag, which makes the library return at once from absolute
  // monotonic sleeps; at exactly 1 they are slept in full.
  Mailbox* mailbox = create_mailbox(mailbox_fd, options.refuse_ioperm, options.speed > 1);
  int log_pipe[2];
  if (mailbox == nullptr || pipe2(log_pipe, O_CLOEXEC) != 0) {
    report(std::string("cannot set up the card: ") + std::strerror(errno));
    return kStatusFailure;
  }
  // The program gives up root before it opens its screen log: the pipe must let it.
  fchmod(log_pipe[1], S_IRUSR | S_IWUSR | S_IWGRP | S_IWOTH);
  // The server empties the pipe before each answer; a blocking read would stop it there while the
  // program waits for that answer.
  fcntl(log_pipe[0], F_SETFL, O_NONBLOCK);

  SimTime time = SimTime::realtime(options.speed);
  // The server spins through every wait of the card's time instead of sleeping: a sleep
  // can end late, and the program spins for the answer meanwhile anyway.
  time.set_spin_window_ns(kServerSpinWindowNs);
  // The command line's seed wins over the bench file's, and 1 is used when neither gives one.
  SimulatedInstrument instrument(time, bench,
                                 options.seed.value_or(bench.seed.value_or(kDefaultSeed)));
  EdgeLatenessRecorder recorder;
  instrument.set_edge_recorder(&recorder);
  ScreenOperator screen_operator(instrument);
  // Lives in main's scope because ports points into it for the whole run; it stays empty without a
  // trace file, and the server then talks to the instrument directly.
  std::optional<TracingPorts> tracing;
  PortIo* ports = &instrument;
  if (trace.is_open())
    ports = &tracing.emplace(instrument, trace, [] { return SystemClock().time_of_day_s(); });

  // A card of its own, so a lock of its own: programs on other trapped cards, and on the
  // real one, are no neighbours of this one.
  char card_lock[] = "/tmp/trapped-card-lock-XXXXXX";
  // mkstemp writes the chosen name over the X's, which is why card_lock is a writable array. Only
  // the name is needed, so the descriptor is closed again.
  const int card_lock_fd = mkstemp(card_lock);
  if (card_lock_fd < 0) {
    report(std::string("cannot make the card's lock file: ") + std::strerror(errno));
    return kStatusFailure;
  }
  close(card_lock_fd);
  // Set before the fork, so the program finds it in its environment.
  setenv("VSM_CARD_LOCK", card_lock, 1);

  program_pid = fork();
  if (program_pid < 0) {
    report(std::string("cannot start the program: ") + std::strerror(errno));
    return kStatusFailure;
  }
  if (program_pid == 0) run_program(options, mailbox_fd, log_pipe[1]);
  // The wrapper only reads the log; while it held a write end too, the pipe could never report its
  // end.
  close(log_pipe[1]);
  // Ctrl-C reaches the program from the terminal; the card must outlive it to answer the
  // accesses that put the field to 0.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  // These two may be sent to the wrapper alone, so they are handed on, and the wrapper keeps
  // serving until the program has ended. All four are set after the fork because an ignored signal
  // would stay ignored across the program's exec.
  signal(SIGTERM, pass_signal_on);
  signal(SIGHUP, pass_signal_on);

  const ServedProgram served =
      serve_card(*mailbox, *ports, screen_operator, log_pipe[0], program_pid);
  unlink(card_lock);
  // The tracer is flushed before the stream under it, so that a failed write shows in the check
  // below.
  if (tracing) tracing->flush();
  int status = exit_status(served.wait_status);
  if (trace.is_open() && !trace.flush()) {
    report("writing the trace file failed");
    // A failure of the program's own keeps its status; the trace's failure shows only in place of
    // a 0.
    if (status == 0) status = kStatusFailure;
  }
  report_served(served, *mailbox, screen_operator, recorder);
  return status;
}
