// The real `vsm` binary, headless, in a scratch folder seeded from demo/: exit statuses,
// the screen log and the port trace of whole runs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMinimalSettings =
    "SEQ.ETAPAS,0,10,20,50,100\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One accesses line of the trace: "<seconds> <in|out|cli|sti> <port> <value>[ x<count>]".
struct TraceLine {
  std::string kind;
  unsigned port = 0, value = 0;
};

std::vector<TraceLine> read_trace(const fs::path& path) {
  std::vector<TraceLine> lines;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double seconds = 0;
    TraceLine t;
    fields >> seconds >> t.kind >> std::hex >> t.port >> t.value;
    lines.push_back(t);
  }
  return lines;
}

// The DAC loads of a trace: load select (0x13 fine, 0x43 main) and the 16-bit code shifted
// out on port 0x306 before it (data bit 2 taken at each rise of clock bit 3).
std::vector<std::pair<unsigned, unsigned>> dac_loads(const std::vector<TraceLine>& trace) {
  std::vector<std::pair<unsigned, unsigned>> loads;
  unsigned code = 0;
  for (const auto& t : trace) {
    if (t.kind != "out") continue;
    if (t.port == 0x306 && (t.value & 0x08) != 0) code = (code << 1) | ((t.value >> 2) & 1);
    if (t.port == 0x305 && (t.value == 0x13 || t.value == 0x43)) {
      loads.emplace_back(t.value, code & 0xFFFF);
      code = 0;
    }
  }
  return loads;
}

// Row 30 of every screen in the log.
std::vector<std::string> prompt_rows(const std::string& log) {
  std::vector<std::string> rows;
  std::istringstream in(log);
  std::string line;
  int row = -1;
  while (std::getline(in, line)) {
    if (line == "--- screen") {
      row = 0;
    } else if (row >= 0 && ++row == 30) {
      rows.push_back(line);
    }
  }
  return rows;
}

class HeadlessRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("vsm_e2e_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(fs::path(VSM_SOURCE_DIR) / "demo"))
      fs::copy(entry.path(), dir_ / entry.path().filename());
    if (!fs::exists(dir_ / "VSM.INI")) write_file(dir_ / "VSM.INI", kMinimalSettings);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs vsm in the folder with these arguments; returns its exit status.
  int run(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      dup2(err, STDERR_FILENO);
      dup2(err, STDOUT_FILENO);
      dup2(in, STDIN_FILENO);
      std::vector<char*> argv{const_cast<char*>(VSM_BINARY_PATH)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VSM_BINARY_PATH, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int run_with_keys(const std::string& keys) {
    write_file(dir_ / "keys.txt", keys);
    return run({"--display", "headless", "--keys", "keys.txt", "--screen-log", "screen.txt",
                "--trace", "trace.txt"});
  }
  std::string stderr_text() { return read_file(dir_ / "stderr.txt"); }

  fs::path dir_;
};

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
  ASSERT_EQ(prompts.size(), expected_starts.size());
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    EXPECT_TRUE(prompts[i].starts_with(expected_starts[i])) << prompts[i];
    EXPECT_EQ(prompts[i].size(), 80u);  // trailing blanks kept
  }
  // The calibration's field line, with the plus-minus sign in UTF-8.
  EXPECT_NE(read_file(dir_ / "screen.txt").find("H [mT]:"), std::string::npos);
  EXPECT_NE(read_file(dir_ / "screen.txt").find("\u00b1"), std::string::npos);

  const auto trace = read_trace(dir_ / "trace.txt");
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0].kind, "out");
  EXPECT_EQ(trace[0].port, 0x303u);
  EXPECT_EQ(trace[0].value, 0x92u);
  EXPECT_EQ(trace[1].kind, "out");
  EXPECT_EQ(trace[1].port, 0x307u);
  EXPECT_EQ(trace[1].value, 0x80u);

  const auto loads = dac_loads(trace);
  ASSERT_GE(loads.size(), 5u);
  const std::pair<unsigned, unsigned> fine_zero{0x13, 0}, main_zero{0x43, 0};
  EXPECT_EQ(loads[0], fine_zero);  // the restart
  EXPECT_EQ(loads[1], main_zero);
  EXPECT_NE(loads[2], fine_zero);                 // the calibration drives the magnet in between
  EXPECT_EQ(loads[loads.size() - 2], fine_zero);  // the exit
  EXPECT_EQ(loads.back(), main_zero);
  EXPECT_EQ(trace.back().kind, "sti");  // the last sequence finished
}

TEST_F(HeadlessRun, FAtTheFirstQuestionEndsWithStatusZeroAndNoFurtherLoads) {
  EXPECT_EQ(run_with_keys("f"), 0);
  const auto loads = dac_loads(read_trace(dir_ / "trace.txt"));
  const std::vector<std::pair<unsigned, unsigned>> restart_only = {{0x13, 0}, {0x43, 0}};
  EXPECT_EQ(loads, restart_only);
  EXPECT_EQ(stderr_text(), "");
}

TEST_F(HeadlessRun, AFileErrorIsShownThenTheRunEndsWithStatusOne) {
  fs::remove(dir_ / "VSM.INI");
  EXPECT_EQ(run_with_keys("x"), 1);
  const auto prompts = prompt_rows(read_file(dir_ / "screen.txt"));
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts.back().starts_with("File not found. Hit any key to return to system"))
      << prompts.back();
  const auto loads = dac_loads(read_trace(dir_ / "trace.txt"));
  const std::vector<std::pair<unsigned, unsigned>> restart_and_exit = {
      {0x13, 0}, {0x43, 0}, {0x13, 0}, {0x43, 0}};
  EXPECT_EQ(loads, restart_and_exit);
  EXPECT_NE(stderr_text().find("File not found"), std::string::npos);
}

TEST_F(HeadlessRun, ABadCommandLineOrKeyFileIsRefusedBeforeAnyPortAccess) {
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
    args.insert(args.end(), {"--trace", "trace.txt"});
    fs::remove(dir_ / "trace.txt");
    EXPECT_EQ(run(args), 2) << c.message;
    EXPECT_NE(stderr_text().find(c.message), std::string::npos) << stderr_text();
    EXPECT_EQ(read_file(dir_ / "trace.txt"), "") << c.message;
  }
}

}  // namespace
