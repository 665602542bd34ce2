// The real `vsm` binary, headless, in a scratch folder seeded from demo/: exit statuses,
// the screen log and the port trace of whole runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/headless_session.h"
#include "end_to_end/session_keys.h"

namespace fs = std::filesystem;

namespace {

// Fallback for a demo folder without a VSM.INI, holding just the step sequence, the calibrator
// mass and the holder file's name. Lines end in CR LF.
constexpr const char* kMinimalSettings =
    "SEQ.ETAPAS,0,10,20,50,100\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";

class HeadlessRun : public testing::Test {
 protected:
  // Runs before each test, so each starts from its own copy of the demo files. A VSM.INI that came
  // with them is kept, and the tests can count on one being there.
  void SetUp() override {
    folder_.copy_demo_files();
    if (!fs::exists(dir_ / "VSM.INI")) write_file(dir_ / "VSM.INI", kMinimalSettings);
  }

  // Runs vsm in the folder with these arguments; returns its exit status.
  int run(const std::vector<std::string>& args) { return folder_.run(args).status; }
  // Both logs land in the test's folder under fixed names, which the tests then read back through
  // dir_.
  int run_with_keys(const std::string& keys) {
    return folder_.run_with_keys(keys, {"--screen-log", "screen.txt", "--trace", "trace.txt"})
        .status;
  }
  std::string stderr_text() { return folder_.stderr_text(); }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
  // its path from this one. The running test's name keeps the folders of different tests apart.
  VsmFolder folder_{testing::UnitTest::GetInstance()->current_test_info()->name()};
  fs::path dir_ = folder_.path();
};

// The five keys x, Enter, Enter, Up and Enter answer the first five prompts. The sixth, which asks
// for the calibrator's removal, finds none, and the run ends with status 3.
TEST_F(HeadlessRun, KeysRunningOutEndTheRunWithBothDacsAtZero) {
  // Through the first question and the four [Inic.] prompts; the calibration then asks
  // for the calibrator to be removed and no key is left.
  EXPECT_EQ(run_with_keys("x\n\n{Up}\n"), 3);
  EXPECT_NE(stderr_text().find("no keys left"), std::string::npos) << stderr_text();

  const auto prompts = prompt_rows(read_file(dir_ / "screen.txt"));
  const std::vector<std::string> expected_starts = {
      "OBS:O arq. VSM.INI traz a seq. de etapas, a massa do calibr. etc. F)im ou <CR>?",
      "[Inic. 1/4] Colocar 'VSM/OFF/DIAL' em 'VSM' (=controle via computador) e <CR>.",
      "[Inic. 2/4] Pressionar 'SET POWER' (=eletroima desbloqueado) e <CR>.",
      "[Inic. 3/4] Colocar 'ATTENUATOR' em 1 (=maxima sensibilidade) e <CR>.",
      "[Inic. 4/4] Inserir o calibrador (FeSO4, sal verde) no braco vibrante e <CR>.",
      "Calibrando H aplicado [OK]. Calibrando M medido [OK]. Retirar calibrador e <CR>.",
  };
  // Fatal on a mismatch, since the loop below indexes expected_starts by the number of prompts.
  ASSERT_EQ(prompts.size(), expected_starts.size());
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    EXPECT_TRUE(prompts[i].starts_with(expected_starts[i])) << prompts[i];
    // size() counts bytes, which equals the 80 screen columns because these prompts are plain
    // ASCII.
    EXPECT_EQ(prompts[i].size(), 80u);  // trailing blanks kept
  }
  // The calibration's field line, with the plus-minus sign in UTF-8.
  EXPECT_NE(read_file(dir_ / "screen.txt").find("H [mT]:"), std::string::npos);
  EXPECT_NE(read_file(dir_ / "screen.txt").find("\u00b1"), std::string::npos);

  const auto trace = read_trace(dir_ / "trace.txt");
  ASSERT_GE(trace.size(), 2u);
  // Checked by position: no other port access may come before these two writes.
  EXPECT_EQ(trace[0].kind, "out");
  EXPECT_EQ(trace[0].port, 0x303u);
  EXPECT_EQ(trace[0].value, 0x92u);
  EXPECT_EQ(trace[1].kind, "out");
  EXPECT_EQ(trace[1].port, 0x307u);
  EXPECT_EQ(trace[1].value, 0x80u);

  const auto loads = dac_loads(trace);
  // Two loads for the restart, at least one between, two for the exit. With only four, loads[2]
  // would also be loads[size - 2], and the checks below would contradict each other.
  ASSERT_GE(loads.size(), 5u);
  const std::pair<unsigned, unsigned> fine_zero{0x13, 0}, main_zero{0x43, 0};
  EXPECT_EQ(loads[0], fine_zero);  // the restart
  EXPECT_EQ(loads[1], main_zero);
  EXPECT_NE(loads[2], fine_zero);                 // the calibration drives the magnet in between
  EXPECT_EQ(loads[loads.size() - 2], fine_zero);  // the exit
  EXPECT_EQ(loads.back(), main_zero);
  EXPECT_EQ(trace.back().kind, "sti");  // the last sequence finished
}

// Exact equality of the loads proves that quitting here adds no second pair of zero loads, unlike
// the exit after a file error.
TEST_F(HeadlessRun, FAtTheFirstQuestionEndsWithStatusZeroAndNoFurtherLoads) {
  EXPECT_EQ(run_with_keys("f"), 0);
  const auto loads = dac_loads(read_trace(dir_ / "trace.txt"));
  const std::vector<std::pair<unsigned, unsigned>> restart_only = {{0x13, 0}, {0x43, 0}};
  EXPECT_EQ(loads, restart_only);
  // Fast simulated time keeps every pacer period: with nothing repeated stderr says nothing.
  EXPECT_EQ(stderr_text(), "");
}

TEST_F(HeadlessRun, AFileErrorIsShownThenTheRunEndsWithStatusOne) {
  // SetUp has made sure the file exists, so it has to be taken away again here.
  fs::remove(dir_ / "VSM.INI");
  EXPECT_EQ(run_with_keys("x"), 1);
  const auto prompts = prompt_rows(read_file(dir_ / "screen.txt"));
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts.back().starts_with("File not found. Hit any key to return to system"))
      << prompts.back();
  const auto loads = dac_loads(read_trace(dir_ / "trace.txt"));
  // The restart pair followed directly by the exit pair: the magnet was never driven in between.
  const std::vector<std::pair<unsigned, unsigned>> restart_and_exit = {
      {0x13, 0}, {0x43, 0}, {0x13, 0}, {0x43, 0}};
  EXPECT_EQ(loads, restart_and_exit);
  EXPECT_NE(stderr_text().find("vsm: VSM.INI: File not found\n"), std::string::npos)
      << stderr_text();
}

TEST_F(HeadlessRun, StderrNamesTheHolderFileThatIsMissing) {
  // Replaces the settings from SetUp with ones that name a holder file the test never creates.
  write_file(dir_ / "VSM.INI",
             "SEQ.ETAPAS,0,10\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,"
             "NENHUM.VSM\r\n");
  // Enough keys to get past calibration, configuration and a sample's entries, so the run does not
  // end with status 3 for want of keys before it needs the holder file.
  const std::string keys =
      SessionKeys().start_and_calibrate().configure("teste", 'H', 'P').sample("X", 3, "0.1").text();
  EXPECT_EQ(run_with_keys(keys), 1);
  const auto prompts = prompt_rows(read_file(dir_ / "screen.txt"));
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts.back().starts_with("File not found. Hit any key")) << prompts.back();
  // The file's name is looked for on stderr, as the prompt's checked text does not give it.
  EXPECT_NE(stderr_text().find("vsm: NENHUM.VSM: File not found\n"), std::string::npos)
      << stderr_text();
}

TEST_F(HeadlessRun, ABadCommandLineOrKeyFileIsRefusedBeforeAnyPortAccess) {
  // The arguments, the contents of keys.txt and a fragment that stderr must contain.
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--display", "headless", "--keys", "keys.txt"}, "ab\n{Entr}", "line 2, column 1"},
      {{"--display", "headless", "--keys", "keys.txt"}, "{Enter", "unclosed brace"},
      {{"--display", "headless", "--keys", "missing.txt"}, "", "cannot be opened"},
      {{"--speed", "fastest"}, "", "--speed takes"},
      {{"--frobnicate"}, "", "unknown option"},
      {{"--display", "headless", "--bench", "no-bench.ini"}, "", "no-bench.ini"},
      {{"--display", "terminal"}, "", "needs a terminal"},
  };
  for (const auto& c : cases) {
    write_file(dir_ / "keys.txt", c.keys);
    std::vector<std::string> args = c.args;
    // Every case asks for a trace, so that a port access before the refusal would show.
    args.insert(args.end(), {"--trace", "trace.txt"});
    // The cases share one folder, and a trace left by an earlier case must not be read as this
    // one's.
    fs::remove(dir_ / "trace.txt");
    EXPECT_EQ(run(args), 2) << c.message;
    EXPECT_NE(stderr_text().find(c.message), std::string::npos) << stderr_text();
    EXPECT_EQ(read_file(dir_ / "trace.txt"), "") << c.message;
  }
}

}  // namespace
