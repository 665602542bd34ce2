// The real `vsm` with its controller ended from outside at moments spread over a session
// (the calibration, a settling wait, an acquisition, a DAC load, the record write, the end
// menu), against the simulated instrument at 10 x the wall clock so that the moments can
// be caught from the screen log and the end of the trace. Whatever ended the controller,
// the last loads on the card are fine 0 then main 0, the status says who ended it, the
// field read back is the poles' small remanence, and every stored record is whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/running_vsm.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 3;
constexpr const char* kCollection = "GUARDA.VSM";
// A guard against a run that never gets there, well above the 40 s that a moment has taken
// on a machine busy with the other tests.
constexpr double kLimit_s = 180;
// With the fine and the main DAC at 0 the field is the poles' remanence, 3 mT on the bench.
constexpr double kRemanentFieldMaxMt = 5;

enum class Moment { calibration, settling, acquisition, dac_load, record_write, end_menu };

const char* moment_name(Moment m) {
  switch (m) {
    case Moment::calibration:
      return "calibration";
    case Moment::settling:
      return "settling";
    case Moment::acquisition:
      return "acquisition";
    case Moment::dac_load:
      return "dac_load";
    case Moment::record_write:
      return "record_write";
    case Moment::end_menu:
      return "end_menu";
  }
  return "?";
}

// The port of the last whole line of the trace, or 0.
unsigned last_traced_port(const fs::path& trace) {
  std::ifstream in(trace, std::ios::binary);
  std::error_code error;
  const auto size = fs::file_size(trace, error);
  if (error || size < 2) return 0;
  const std::uintmax_t tail = std::min<std::uintmax_t>(size, 256);
  in.seekg(static_cast<std::streamoff>(size - tail));
  std::string text(tail, '\0');
  in.read(text.data(), static_cast<std::streamsize>(tail));
  const auto end = text.rfind('\n');
  if (end == std::string::npos || end == 0) return 0;
  const auto start = text.rfind('\n', end - 1);
  std::istringstream line(text.substr(start == std::string::npos ? 0 : start + 1));
  std::string seconds, kind, port;
  line >> seconds >> kind >> port;
  return static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 16));
}

// The demo files, a StepSequence of 0, 100 and 300 mT and keys.txt for the calibration
// and one Sample of kind A, then "F".
void prepare_one_sample(const VsmFolder& folder) {
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  SessionKeys keys;
  keys.start_and_calibrate().configure(kCollection, 'A', 'P', 'Z', 'M');
  keys.sample("FERRITA", 0, ".1").menu('F');
  write_file(folder / "keys.txt", keys.text());
}

// The trace's last loads, a load repeated after lost pacer periods counted once, are fine
// 0 then main 0.
void expect_zero_loads_last(const TraceEnd& trace) {
  std::vector<DacLoad> loads = trace.loads;
  loads.erase(std::unique(loads.begin(), loads.end()), loads.end());
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);
}

struct Ending {
  int signal;
  int status;  // 3 stopped from outside, 4 crashed
};

// The controller's own orderly stop (SIGQUIT), a signal it ignores (SIGPIPE: the run is
// then stopped with SIGTERM to vsm, which the guardian passes on), and those only the
// guardian can answer.
constexpr Ending kEndings[] = {{SIGQUIT, 3}, {SIGPIPE, 3}, {SIGUSR1, 3},
                               {SIGSEGV, 4}, {SIGABRT, 4}, {SIGKILL, 3}};
constexpr Moment kMoments[] = {Moment::calibration, Moment::settling,     Moment::acquisition,
                               Moment::dac_load,    Moment::record_write, Moment::end_menu};

class GuardianEndings : public testing::TestWithParam<std::tuple<Ending, Moment>> {};

TEST_P(GuardianEndings, LeaveBothDacsAtZeroAndEveryRecordWhole) {
  const auto [ending, moment_of_stop] = GetParam();
  const Moment moment = moment_of_stop;  // a plain variable, for the lambdas to capture
  VsmFolder folder(std::string("guardian_") + moment_name(moment) + "_" +
                   std::to_string(ending.signal));
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  SessionKeys keys;
  keys.start_and_calibrate().configure(kCollection, 'A', 'P', 'Z', 'M');
  keys.sample("FERRITA", 0, ".1").menu('P').sample("FERRITA", 0, ".1").menu('F');
  write_file(folder / "keys.txt", keys.text());
  // The moments inside a Sample are caught at 10 x the wall clock (faster, a time-shared
  // program loses pacer periods so often that its sequences are mostly repeats); the later
  // ones come from the files, and fast time reaches them sooner.
  const bool in_sample = moment != Moment::record_write && moment != Moment::end_menu;
  RunningVsm run(
      folder, {"--display", "headless", "--keys", "keys.txt", "--speed", in_sample ? "10" : "fast",
               "--screen-log", "screen.txt", "--trace", "trace.txt"});

  const auto shown = [&](const char* text) {
    return read_file(folder / "screen.txt").find(text) != std::string::npos;
  };
  const auto measuring = [&] { return shown("[Medid. 4/4]"); };
  const auto port_now = [&] { return last_traced_port(folder / "trace.txt"); };
  const auto at_moment = [&] {
    switch (moment) {
      case Moment::calibration:
        return shown("[Inic. 4/4]") && port_now() == 0x302;
      case Moment::settling:
        return measuring() && (port_now() == 0x304 || port_now() == 0x300);
      case Moment::acquisition:  // a conversion started or a pick-up byte read
        return measuring() && (port_now() == 0x302 || port_now() == 0x301);
      case Moment::dac_load:
        return measuring() && port_now() == 0x306;
      case Moment::record_write:
        return fs::exists(folder / kCollection);
      case Moment::end_menu:
        return shown("P)rox. amostra");
    }
    return false;
  };
  ASSERT_TRUE(run.wait_until([&] { return run.controller_pid() > 0 && at_moment(); }, kLimit_s))
      << folder.stderr_text();
  const pid_t controller = run.controller_pid();
  kill(controller, ending.signal);
  if (ending.signal == SIGPIPE) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(run.controller_pid(), controller) << "SIGPIPE ended the controller";
    run.send(SIGTERM);
  }
  const VsmFolder::Outcome outcome = run.finish();
  const std::string stderr_text = folder.stderr_text();
  EXPECT_EQ(outcome.status, ending.status) << stderr_text;

  if (ending.signal == SIGQUIT || ending.signal == SIGPIPE) {
    EXPECT_NE(stderr_text.find("vsm: stopped; both field DACs were set to 0"), std::string::npos)
        << stderr_text;
  } else {
    // The guardian's line: what ended the controller (a sanitized build turns SIGSEGV into
    // an exit of its own) and the field read back.
    const std::string said =
        ending.signal == SIGSEGV && stderr_text.find("ended with status") != std::string::npos
            ? "ended with status"
            : "was ended by signal " + std::to_string(ending.signal) + " (";
    EXPECT_NE(stderr_text.find("vsm: the controller " + said), std::string::npos) << stderr_text;
    const std::string reads = "both field DACs were set to 0, the field reads ";
    const auto at = stderr_text.find(reads);
    ASSERT_NE(at, std::string::npos) << stderr_text;
    const double field_mt = std::strtod(stderr_text.c_str() + at + reads.size(), nullptr);
    EXPECT_LT(std::fabs(field_mt), kRemanentFieldMaxMt) << stderr_text;
  }

  const TraceEnd trace = read_trace_end(folder / "trace.txt");
  // A load that lost pacer periods is loaded again: the trace then holds it twice in a row.
  std::vector<DacLoad> loads = trace.loads;
  loads.erase(std::unique(loads.begin(), loads.end()), loads.end());
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);
  EXPECT_EQ(trace.last.kind, "sti");

  if (fs::exists(folder / kCollection)) {
    expect_collection_lines(folder / kCollection);
    for (const SampleReport& record : read_records(folder / kCollection, kSteps))
      expect_complete_record(record, kSteps);
  }
}

std::string case_name(const testing::TestParamInfo<std::tuple<Ending, Moment>>& info) {
  const auto [ending, moment] = info.param;
  return std::string(sigabbrev_np(ending.signal)) + "_at_" + moment_name(moment);
}

INSTANTIATE_TEST_SUITE_P(SignalsAndMoments, GuardianEndings,
                         testing::Combine(testing::ValuesIn(kEndings), testing::ValuesIn(kMoments)),
                         case_name);

// Signals sent to vsm itself while the program runs at the instrument's own pace (its
// start-up loads of 0 take 1.8 s, then the first question is answered "F"): a stop request
// is passed on and the controller stops in order (3; had it not yet set its handlers, the
// signal ends it and the guardian zeroes the card, 3 as well); anything else is dropped and
// the run ends as its keys say (0). No signal ends the guardian by its default action.
struct SentSignal {
  int signal;
  int status;
};
constexpr SentSignal kSentSignals[] = {{SIGTERM, 3}, {SIGINT, 3},  {SIGHUP, 3},  {SIGQUIT, 3},
                                       {SIGUSR1, 0}, {SIGUSR2, 0}, {SIGPIPE, 0}, {SIGALRM, 0}};

class SignalsToVsm : public testing::TestWithParam<SentSignal> {};

TEST_P(SignalsToVsm, EndWithTheDocumentedStatus) {
  const SentSignal sent = GetParam();
  VsmFolder folder(std::string("signal_to_vsm_") + sigabbrev_np(sent.signal));
  folder.copy_demo_files();
  write_file(folder / "keys.txt", "F");
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "realtime",
                          "--trace", "trace.txt"});
  ASSERT_TRUE(run.wait_until([&] { return run.controller_pid() > 0; }, kLimit_s))
      << folder.stderr_text();
  // Well inside the start-up loads.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.send(sent.signal);
  const VsmFolder::Outcome outcome = run.finish();
  const std::string said = folder.stderr_text();
  EXPECT_EQ(outcome.status, sent.status) << said;
  if (sent.status == 3) {
    EXPECT_TRUE(said.find("vsm: stopped; both field DACs were set to 0") != std::string::npos ||
                said.find("vsm: the controller was ended by signal " +
                          std::to_string(sent.signal)) != std::string::npos)
        << said;
  }
  expect_zero_loads_last(read_trace_end(folder / "trace.txt"));
}

std::string signal_name(const testing::TestParamInfo<SentSignal>& sent) {
  return sigabbrev_np(sent.param.signal);
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalsToVsm, testing::ValuesIn(kSentSignals), signal_name);

// A controller that does not stop (SIGSTOP here) is killed once the stop grace has passed
// (its floor of 10 s at ten times the instrument's pace), and the guardian zeroes the card
// and says so.
TEST(StuckController, IsKilledWithinTheGraceAndTheCardZeroed) {
  VsmFolder folder("stuck_controller");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  SessionKeys keys;
  keys.start_and_calibrate();
  write_file(folder / "keys.txt", keys.text());
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "10", "--trace",
                          "trace.txt"});
  ASSERT_TRUE(run.wait_until(
      [&] {
        return run.controller_pid() > 0 && fs::exists(folder / "trace.txt") &&
               fs::file_size(folder / "trace.txt") > 10000;
      },
      kLimit_s))
      << folder.stderr_text();
  kill(run.controller_pid(), SIGSTOP);
  const auto asked = std::chrono::steady_clock::now();
  run.send(SIGTERM);
  const VsmFolder::Outcome outcome = run.finish();
  const double took_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  const std::string said = folder.stderr_text();
  EXPECT_EQ(outcome.status, 3) << said;
  EXPECT_GE(took_s, 10);
  // The grace, the zeroing's 3 s of instrument time, and a busy machine's delays.
  EXPECT_LT(took_s, 10 + 30);
  EXPECT_NE(said.find("vsm: the controller had not stopped 10 s after it was asked to; it was "
                      "killed\nvsm: the controller was ended by signal 9 (Killed); both field "
                      "DACs were set to 0, the field "),
            std::string::npos)
      << said;
  expect_zero_loads_last(read_trace_end(folder / "trace.txt"));
}

// Run as root for a user (SUDO_UID) with --realtime-priority, the controller gives root up
// after its set-up, which clears its watch on the guardian unless it is set again. The
// guardian killed with SIGKILL, the controller (reparented to this test) still stops in
// order by itself: its own stop line, status 3, fine 0 then main 0 last in the trace.
TEST(GuardianKilled, TheControllerStopsInOrderAfterGivingUpRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  VsmFolder folder("guardian_killed");
  prepare_one_sample(folder);  // minutes of work at this speed
  // The user the controller becomes writes its trace here.
  fs::permissions(folder.path(), fs::perms::all);
  constexpr const char* kNobody = "65534";
  RunningVsm run(folder,
                 {"--display", "headless", "--keys", "keys.txt", "--speed", "10",
                  "--realtime-priority", "--trace", "trace.txt"},
                 {std::string("SUDO_UID=") + kNobody, std::string("SUDO_GID=") + kNobody});
  const fs::path trace = folder / "trace.txt";
  ASSERT_TRUE(run.wait_until(
      [&] {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(trace, error);
        return run.controller_pid() > 0 && !error && size > 20000;
      },
      kLimit_s))
      << folder.stderr_text();
  const pid_t controller = run.controller_pid();
  run.send(SIGKILL);
  run.finish();
  const auto killed = std::chrono::steady_clock::now();
  int status = 0;
  pid_t reaped = 0;
  // One converter sequence (at most 0.55 s here) and the two loads of 0 (0.18 s), with a
  // busy machine's delays.
  constexpr double kBound_s = 30;
  while ((reaped = waitpid(controller, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - killed < std::chrono::duration<double>(kBound_s))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (reaped == 0) kill(controller, SIGKILL);
  ASSERT_EQ(reaped, controller) << "the controller ran on without its guardian";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_NE(folder.stderr_text().find("vsm: stopped; both field DACs were set to 0"),
            std::string::npos)
      << folder.stderr_text();
  expect_zero_loads_last(read_trace_end(trace));
}

// kill -9 of the controller at 10 moments of a session traced into a gzip file, each a
// few kB further into it: the file reads through, whole members only, to the guardian's
// own last line, and the guardian's loads of 0 are the last ones in it.
class KilledGzipTrace : public testing::TestWithParam<int> {};

TEST_P(KilledGzipTrace, ReadsThroughTheGuardiansLastLine) {
  const int moment = GetParam();
  VsmFolder folder("killed_gzip_trace_" + std::to_string(moment));
  prepare_one_sample(folder);
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--speed", "fast",
                          "--trace", "trace.txt.gz"});
  const std::uintmax_t kill_at_bytes = 3000 + 7000 * static_cast<std::uintmax_t>(moment);
  const fs::path trace = folder / "trace.txt.gz";
  ASSERT_TRUE(run.wait_until(
      [&] {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(trace, error);
        return run.controller_pid() > 0 && !error && size >= kill_at_bytes;
      },
      kLimit_s))
      << folder.stderr_text();
  kill(run.controller_pid(), SIGKILL);
  EXPECT_EQ(run.finish().status, 3) << folder.stderr_text();

  gzFile in = gzopen(trace.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string text;
  char chunk[1 << 16];
  for (int got; (got = gzread(in, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  // Z_BUF_ERROR here: the file ended inside a member.
  EXPECT_EQ(gzclose(in), Z_OK);
  write_file(folder / "trace.txt", text);
  const TraceEnd end = read_trace_end(folder / "trace.txt");
  expect_zero_loads_last(end);
  EXPECT_EQ(end.last.kind, "sti");
  EXPECT_TRUE(!text.empty() && text.back() == '\n');
}

INSTANTIATE_TEST_SUITE_P(TenMoments, KilledGzipTrace, testing::Range(0, 10));

// One program per card: with the card's lock held (here by this test, its pid in the lock
// file, named for this folder's card through VSM_CARD_LOCK) a second vsm refuses at once,
// naming that pid, before it reaches for the ports.
TEST(CardLock, ASecondProgramOnTheCardIsRefusedNamingTheFirst) {
  VsmFolder folder("card_in_use");
  const std::string lock_path = (folder / "card.lock").string();
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const std::string pid = std::to_string(getpid());
  ASSERT_EQ(pwrite(lock, (pid + "\n").data(), pid.size() + 1, 0),
            static_cast<ssize_t>(pid.size() + 1));
  for (const bool zero_field : {false, true}) {
    std::vector<std::string> args = {"--instrument", "ports",  "--display",
                                     "headless",     "--keys", "keys.txt"};
    if (zero_field) args = {"--instrument", "ports", "--zero-field"};
    write_file(folder / "keys.txt", "F");
    RunningVsm run(folder, args, {"VSM_CARD_LOCK=" + lock_path});
    EXPECT_EQ(run.finish().status, 6) << folder.stderr_text();
    EXPECT_EQ(folder.stderr_text(), "vsm: the I/O card is in use by another program (pid " + pid +
                                        ", lock " + lock_path + ")\n");
  }
  close(lock);
}

// --zero-field: the card's initialisation words, then fine 0 and main 0, one reading.
TEST(ZeroFieldCommand, InitialisesTheCardZeroesBothDacsAndPrintsTheField) {
  VsmFolder folder("zero_field");
  EXPECT_EQ(folder.run({"--zero-field", "--trace", "zero.txt"}).status, 0);
  const std::string said = folder.stderr_text();
  const std::string reads = "vsm: both field DACs were set to 0, the field reads ";
  const auto at = said.find(reads);
  ASSERT_NE(at, std::string::npos) << said;
  // A fresh card: no field but the converter's noise of a count or so.
  EXPECT_LT(std::fabs(std::strtod(said.c_str() + at + reads.size(), nullptr)), 0.1) << said;
  const std::vector<TraceLine> trace = read_trace(folder / "zero.txt");
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0].port, 0x303u);
  EXPECT_EQ(trace[0].value, 0x92u);
  EXPECT_EQ(trace[1].port, 0x307u);
  EXPECT_EQ(trace[1].value, 0x80u);
  EXPECT_EQ(dac_loads(trace), (std::vector<DacLoad>{kFineDacZero, kMainDacZero}));
  EXPECT_EQ(trace.back().kind, "sti");
}

// A FIFO named as the holder file is refused at once with the file's name, instead of
// waiting in open() for a writer that never comes.
TEST(NotRegularFiles, AHolderFileThatIsAFifoIsRefused) {
  VsmFolder folder("fifo_holder");
  folder.copy_demo_files();
  write_file(folder / "VSM.INI", settings_text("0,100,300"));
  fs::remove(folder / "PORTAS.VSM");
  ASSERT_EQ(mkfifo((folder / "PORTAS.VSM").c_str(), 0600), 0);
  SessionKeys keys;
  keys.start_and_calibrate().configure(kCollection, 'A', 'P', 'Z', 'M');
  keys.sample("FERRITA", 1, ".1");
  const VsmFolder::Outcome outcome = folder.run_with_keys(keys.text());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(folder.stderr_text().find("PORTAS.VSM: Not a regular file"), std::string::npos)
      << folder.stderr_text();
}

// A trace or screen log that can no longer be written stops the run in order, with a
// message naming it: a full disk, and a pipe whose reader goes away (SIGPIPE is ignored).
TEST(OutputFailures, AFullDiskStopsTheRunInOrder) {
  for (const auto& [option, what] :
       {std::pair{"--trace", "trace file"}, std::pair{"--screen-log", "screen log"}}) {
    VsmFolder folder(std::string("full_") + (option + 2));
    folder.copy_demo_files();
    write_file(folder / "VSM.INI", settings_text("0,100,300"));
    SessionKeys keys;
    keys.start_and_calibrate();
    const VsmFolder::Outcome outcome = folder.run_with_keys(keys.text(), {option, "/dev/full"});
    EXPECT_EQ(outcome.status, 1) << option;
    EXPECT_NE(folder.stderr_text().find(std::string("writing the ") + what + " /dev/full failed"),
              std::string::npos)
        << folder.stderr_text();
  }
}

TEST(OutputFailures, ATracePipeWhoseReaderGoesAwayStopsTheRunInOrder) {
  VsmFolder folder("trace_pipe");
  prepare_one_sample(folder);
  const fs::path pipe = folder / "trace.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Close-on-exec: vsm must not hold a read end of its own.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RunningVsm run(folder, {"--display", "headless", "--keys", "keys.txt", "--trace", "trace.pipe"});
  // Some of the trace is read, then the reader goes.
  std::size_t read_bytes = 0;
  char bytes[4096];
  ASSERT_TRUE(run.wait_until(
      [&] {
        for (ssize_t n; (n = read(reader, bytes, sizeof bytes)) > 0;)
          read_bytes += static_cast<std::size_t>(n);
        return read_bytes > 100000;
      },
      kLimit_s));
  close(reader);
  const VsmFolder::Outcome outcome = run.finish();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(folder.stderr_text().find("writing the trace file trace.pipe failed"),
            std::string::npos)
      << folder.stderr_text();
}

}  // namespace
