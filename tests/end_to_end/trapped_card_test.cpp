// The real-port path of the real `vsm`, run through tools/trapped-card: ioperm granted by
// the card, every in/out instruction trapped and answered by the simulated instrument on
// the wall clock. A whole session agrees with the same bench in simulated mode; under sudo
// the program reaches the card, and writes its files, as the user; a card that refuses
// ioperm ends the program at once with the DACs untouched.
#ifdef VSM_TRAPPED_CARD_PATH

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "end_to_end/collection_checks.h"
#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kNobody = 65534;
// The card's time runs this many times the wall clock: the acquisitions take a quarter of
// their 5.46 s, while the program's own pauses (the time of day) stay as they are.
constexpr const char* kCardSpeed = "4";

// Runs `trapped-card card_args -- vsm vsm_args` in the folder, stdout and stderr to
// stderr.txt; the exit status, -1 when a signal ended it.
int run_card(const VsmFolder& folder, const std::vector<std::string>& card_args,
             const std::vector<std::string>& vsm_args,
             const std::vector<std::string>& environment = {}) {
  std::vector<std::string> args = {VSM_TRAPPED_CARD_PATH};
  args.insert(args.end(), card_args.begin(), card_args.end());
  args.push_back("--");
  args.push_back(VSM_BINARY_PATH);
  args.insert(args.end(), vsm_args.begin(), vsm_args.end());
  // A sanitized vsm checks that its runtime comes first among the preloaded libraries;
  // the card's library carries no sanitizer and may come before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> env = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                  (asan && *asan ? ":" : "") + "verify_asan_link_order=0"};
  env.insert(env.end(), environment.begin(), environment.end());
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(err, STDERR_FILENO);
    dup2(err, STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> headless_ports(std::vector<std::string> more) {
  std::vector<std::string> args = {"--instrument", "ports",  "--display",
                                   "headless",     "--keys", "keys.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The trace as its converter sequences (from one cli to the next), each the ports and
// directions of its accesses in order, with the values written except the DAC words' data
// (the fine corrections follow the fields read) and 0x61's (the timer's output bit read
// back with the gate), and without the pacer's 0x61 reads (how often a wait polls is
// timing).
std::vector<std::string> sequence_shapes(const fs::path& trace) {
  std::vector<std::string> shapes(1);
  for (const TraceLine& line : read_trace(trace)) {
    if (line.kind == "cli") shapes.emplace_back();
    if (line.kind == "in" && line.port == 0x61) continue;
    std::string& shape = shapes.back();
    shape += line.kind + ' ' + std::to_string(line.port);
    if (line.kind == "out" && line.port != 0x306 && line.port != 0x61)
      shape += '=' + std::to_string(line.value);
    shape += ';';
  }
  return shapes;
}

// The sequences whose number and order follow from the session alone: the moment
// acquisitions (reads of the pick-up, 0x301) and the main DAC's loads (select 0x43 on
// 0x305). How often the field is read and the fine DAC loaded until the field is steady
// depends on the noise; a sequence repeated at once counts once.
std::vector<std::string> session_sequences(const std::vector<std::string>& shapes) {
  std::vector<std::string> kept;
  for (const std::string& shape : shapes)
    if ((shape.find("in 769;") != std::string::npos ||
         shape.find("out 773=67;") != std::string::npos) &&
        (kept.empty() || kept.back() != shape))
      kept.push_back(shape);
  return kept;
}

// The words loaded into the main DAC, in order; a load repeated at once after a lost pacer
// period counts once. (The fine DAC's loads follow the noise: it zeroes the field.)
std::vector<unsigned> main_dac_words(const std::filesystem::path& trace) {
  std::vector<unsigned> words;
  for (const auto& [select, word] : dac_loads(read_trace(trace)))
    if (select == kMainDacZero.first && (words.empty() || words.back() != word))
      words.push_back(word);
  return words;
}

// Where two lists of sequences first differ, for the failure message.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const auto at = [i](const std::vector<std::string>& v) {
    return i < v.size() ? v[i].substr(0, 160) : std::string("(none)");
  };
  return std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         " sequences, first differing at " + std::to_string(i) + ":\n  " + at(a) + "\n  " + at(b);
}

TEST(TrappedCard, AWholeSessionAgreesWithTheSimulatedInstrument) {
  SessionKeys keys;
  keys.start_and_calibrate().configure("dados", 'A', 'P').sample("FERRITA", 0, "1").menu('F');
  VsmFolder simulated("trapped_sim"), trapped("trapped_card");
  for (const VsmFolder* folder : {&simulated, &trapped}) {
    write_file(*folder / "VSM.INI", settings_text("0,500"));
    write_file(*folder / "keys.txt", keys.text());
  }
  ASSERT_EQ(simulated.run_with_keys(keys.text(), {"--trace", "trace.txt"}).status, 0)
      << simulated.stderr_text();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_card(trapped, {"--speed", kCardSpeed}, headless_ports({"--trace", "trace.txt"})), 0)
      << trapped.stderr_text();
  std::cout << "session through the trapped card: "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s of wall time\n"
            << trapped.stderr_text();

  const auto expected = read_records(simulated / "DADOS.VSM", 2);
  const auto got = read_records(trapped / "DADOS.VSM", 2);
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "FERRITA");
  const auto same_points = [](const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(i);
      // Three standard errors of each, the file's last digit, and for the moment 2 %: with
      // the card's time at 4 x the wall clock, the program's own pauses (time of day) last
      // four times as long for the magnet, which settles further before each reading, and
      // the remanent moment follows the field's path (1.3 % apart here; at --speed 1 the
      // records agree within 0.6 %, at three times the session's length).
      EXPECT_NEAR(
          a[i].field, b[i].field,
          3 * std::hypot(a[i].field_spread, b[i].field_spread) + 0.2 + 1e-3 * std::abs(a[i].field));
      EXPECT_NEAR(a[i].moment, b[i].moment,
                  3 * std::hypot(a[i].moment_error, b[i].moment_error) + 0.01 +
                      0.02 * std::abs(a[i].moment));
    }
  };
  same_points(expected[0].remanence_points, got[0].remanence_points);
  same_points(expected[0].hysteresis_points, got[0].hysteresis_points);

  // Every sequence of the one run is, access by access, a sequence of the other; those the
  // session fixes come in the same order.
  const std::vector<std::string> simulated_shapes = sequence_shapes(simulated / "trace.txt");
  const std::vector<std::string> trapped_shapes = sequence_shapes(trapped / "trace.txt");
  const std::set<std::string> simulated_kinds(simulated_shapes.begin(), simulated_shapes.end());
  const std::set<std::string> trapped_kinds(trapped_shapes.begin(), trapped_shapes.end());
  for (const auto& [kinds, others, which] :
       {std::tuple(&simulated_kinds, &trapped_kinds, "simulated"),
        std::tuple(&trapped_kinds, &simulated_kinds, "trapped")})
    for (const std::string& shape : *kinds)
      EXPECT_TRUE(others->contains(shape)) << "only in the " << which << " run: " << shape;
  const auto simulated_order = session_sequences(simulated_shapes);
  const auto trapped_order = session_sequences(trapped_shapes);
  EXPECT_GT(simulated_order.size(), 10u);
  EXPECT_TRUE(simulated_order == trapped_order) << first_difference(simulated_order, trapped_order);
  // The words themselves follow each run's own calibration and field readings.
  EXPECT_EQ(main_dac_words(simulated / "trace.txt").size(),
            main_dac_words(trapped / "trace.txt").size());
}

TEST(TrappedCard, UnderSudoTheProgramReachesTheCardAndWritesItsFilesAsTheUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, as sudo gives it";
  VsmFolder folder("trapped_sudo");
  write_file(folder / "VSM.INI", settings_text("0,500"));
  write_file(folder / "keys.txt", "");  // start-up, then no key left: the DACs go to 0
  chmod(folder.path().c_str(), 0777);
  const std::string uid = std::to_string(kNobody);
  const int status =
      run_card(folder, {}, headless_ports({"--trace", "trace.txt", "--screenshot", "screen.png"}),
               {"SUDO_UID=" + uid, "SUDO_GID=" + uid});
  const std::string err = folder.stderr_text();
  EXPECT_EQ(status, 3) << err;
  EXPECT_NE(err.find("made its first access as uid " + uid + " (effective " + uid + "), gid " +
                     uid + " (effective " + uid + "), groups " + uid + "\n"),
            std::string::npos)
      << err;
  for (const char* name : {"trace.txt", "screen.png"}) {
    struct stat info {};
    ASSERT_EQ(stat((folder / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_uid, kNobody) << name;
    EXPECT_EQ(info.st_gid, kNobody) << name;
  }
  // The last two loads, a load repeated at once after a lost pacer period counted once.
  std::vector<DacLoad> loads;
  for (const DacLoad& load : dac_loads(read_trace(folder / "trace.txt")))
    if (loads.empty() || loads.back() != load) loads.push_back(load);
  ASSERT_GE(loads.size(), 2u);
  EXPECT_EQ(loads[loads.size() - 2], kFineDacZero);
  EXPECT_EQ(loads.back(), kMainDacZero);
}

TEST(TrappedCard, ARefusedIopermEndsTheRunAtOnceWithTheDacsUntouched) {
  VsmFolder folder("trapped_refused");
  write_file(folder / "VSM.INI", settings_text("0,500"));
  write_file(folder / "keys.txt", "\n");
  const int status = run_card(folder, {"--refuse-ioperm", "--trace", "card.txt"},
                              headless_ports({"--trace", "trace.txt"}));
  const std::string err = folder.stderr_text();
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("vsm: cannot reach the I/O card: access to I/O ports 0x300-0x307 (I/O card): "
                     "Operation not permitted (run as root, under sudo, or with CAP_SYS_RAWIO)\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("trapped-card: 0 port access(es) answered"), std::string::npos) << err;
  EXPECT_EQ(read_file(folder / "card.txt"), "");
  // Nothing was opened before the ports: not even the trace.
  EXPECT_FALSE(fs::exists(folder / "trace.txt"));
}

}  // namespace

#endif
