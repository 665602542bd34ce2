/*
 * Drives the whole program, start_up and then run_program, against fake ports, a fake clock and an
 * in-memory screen, and checks the state, port accesses, prompts and stored file that result. The
 * Operator closes the loop: the program writes a question on row 30 and waits for a key, and the
 * Operator reads that row back to choose the keys. A test therefore queues its answers and actions
 * first and calls run_program last. A run ends by returning, after "f", or by ProgramExit when a
 * question finds no answer.
 */
#include "runcontrol/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/program_exit.h"
#include "instrument/field_output.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
// The explicit length keeps the leading NUL; built from the bare literal, the string would be
// empty.
const std::string kUpArrow = std::string("\0H", 2);

// Splits text into single key presses, the form wait_key hands out: "a1\r" becomes "a", "1", "\r".
std::vector<std::string> keys(const std::string& text) {
  std::vector<std::string> out;
  for (char c : text) out.emplace_back(1, c);
  return out;
}

// An operator who answers by what the PromptLine asks: each question (found by the start
// of its text) takes its answers in order; every "e <CR>." prompt without one takes Enter.
// A question without an answer ends the run as the headless front-end does.
class Operator : public Keyboard {
 public:
  explicit Operator(Screen& screen) : screen_(screen) {}

  // Each call queues the keys for one asking of the question, so two calls answer its first and
  // second appearance. An empty key list is an answer too: it uses up the asking but supplies no
  // key, which makes wait_key end the run there.
  void answer(const std::string& question, std::vector<std::string> answer_keys) {
    answers_[question].push_back(std::move(answer_keys));
  }
  // Runs when the question is asked, before it is answered.
  void on(const std::string& question, std::function<void()> action) {
    // Holds one action per question, the last one set, and runs it at each asking, unlike an
    // answer, which is used once.
    actions_[question] = std::move(action);
  }

  // Hands out one key per call. take_answer does nothing while keys are pending, so row 30 is read
  // again only when the previous answer is used up; a test must therefore give exactly the keys a
  // question consumes, or the rest go to the next one.
  std::string wait_key(KeyWait why) override {
    if (pending_.empty() || why != KeyWait::line_continue) take_answer();
    if (pending_.empty()) throw ProgramExit{3};
    std::string key = pending_.front();
    pending_.pop_front();
    return key;
  }
  // Polling finds no key, so a running measurement is not interrupted; queued keys come out
  // through wait_key alone.
  std::string look_key() override { return {}; }

  std::vector<std::string> questions;  // every PromptLine the operator answered

 private:
  void take_answer() {
    if (!pending_.empty()) return;
    // Row text is padded with blanks. Trimming them lets count_of compare whole prompts and lets
    // the "<CR>." ending be recognised; on a blank row npos + 1 wraps to 0 and the prompt becomes
    // empty.
    std::string prompt = screen_.row_text(30);
    prompt.erase(prompt.find_last_not_of(' ') + 1);
    // Recorded before an answer is looked up, so the question that stops a run is here as well, as
    // the last entry.
    questions.push_back(prompt);
    // Actions come before the answer, so what they change in the state or on disk is in place when
    // the program receives the key.
    for (auto& [start, action] : actions_)
      if (prompt.rfind(start, 0) == 0) action();
    // Used-up queues are skipped, so a question asked more often than it was answered falls
    // through to the Enter rule below.
    for (auto& [start, queue] : answers_) {
      if (prompt.rfind(start, 0) == 0 && !queue.empty()) {
        // An empty list leaves pending_ empty and returns before the Enter rule, so the run stops
        // even at a "<CR>." prompt.
        pending_.assign(queue.front().begin(), queue.front().end());
        queue.pop_front();
        return;
      }
    }
    if (prompt.ends_with("<CR>.")) pending_.push_back("\r");
  }

  Screen& screen_;
  std::map<std::string, std::deque<std::vector<std::string>>> answers_;
  std::map<std::string, std::function<void()>> actions_;
  std::deque<std::string> pending_;
};

// The first two are beginnings of prompts, enough for answer and on. kAttenuatorBack is the
// complete prompt, because count_of compares whole texts.
constexpr const char* kFirstQuestion = "OBS:O arq. VSM.INI";
constexpr const char* kEndMenu = "P)rox. amostra";
constexpr const char* kAttenuatorBack = "Colocar 'ATTENUATOR' em 1 e <CR>.";

// Member order matters: dir changes the current directory before anything opens a file and is
// destroyed last, and op needs the screen inside t. ctx shares the state, ports, screen and clock
// of t but takes its keys from op, so tests can inspect t after running ctx.
struct RunSequenceTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  Operator op{t.ctx.screen};
  Context ctx{t.state, t.ports, t.ctx.screen, op, t.clock};

  RunSequenceTest() {
    ScratchDirectory::write(
        "VSM.INI", "SEQ.ETAPAS,0,100\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n");
    // A quiet pick-up: every sample at code 2048, the converter's zero.
    t.ports.set_default_read(0x301, 0x80);
    // Runs before each test body, so the recorded port accesses already begin with those of
    // start_up.
    start_up(ctx);
  }
  // Continues to the configuration and a Sample: aborted at its last question, or started.
  void configure_and_enter(const std::string& last_key = "a") {
    // Queues one answer per question and runs nothing. Further answers added by a test for the
    // same questions line up behind these and serve the second Sample.
    op.answer(kFirstQuestion, {"\r"});
    op.answer("[Config. 1/5]", keys("dados\r"));
    op.answer("[Config. 2/5]", {"\r"});
    op.answer("[Config. 3/5]", {"\r"});
    op.answer("[Config. 4/5]", {"\r"});
    op.answer("[Config. 5/5]", {"\r"});
    op.answer("[Medid. 1/4]", keys("a1\r"));
    op.answer("[Medid. 2/4]", {"0"});
    op.answer("[Medid. 3/4]", keys("1\r"));
    op.answer("[Medid. 4/4]", {last_key});
  }
  // Counts exact, trimmed prompts; a mere beginning such as "[Medid. 1/4]" would give 0.
  int count_of(const std::string& question) const {
    return static_cast<int>(std::count(op.questions.begin(), op.questions.end(), question));
  }
};

TEST_F(RunSequenceTest, StartUpSetsUpTheCardAndTheTables) {
  // Stops the test here if there are fewer than two accesses, since the next lines index them.
  ASSERT_GE(t.ports.accesses.size(), 2u);
  EXPECT_EQ(t.ports.accesses[0], (PortAccess{PortAccess::out, 0x303, 0x92}));
  EXPECT_EQ(t.ports.accesses[1], (PortAccess{PortAccess::out, 0x307, 0x80}));
  EXPECT_EQ(t.state.drive_table[1], 9);
  EXPECT_EQ(t.state.drive_table[16], 0);
}

TEST_F(RunSequenceTest, FAtTheFirstQuestionEndsInGraphicsMode) {
  op.answer(kFirstQuestion, {"f"});
  run_program(ctx);
  EXPECT_TRUE(t.ctx.screen.in_graphics_mode());
  EXPECT_EQ(t.state.step_count, 0);  // VSM.INI was not read
  EXPECT_EQ(t.ctx.screen.row_text(1).substr(11, 8), "PROGRAMA");
}

TEST_F(RunSequenceTest, AnyKeyContinuesAtTheInitialisationPrompts) {
  // The two-byte key checks that a prompt takes an extended key as one press and does not leave
  // its second byte for the next prompt.
  op.answer(kFirstQuestion, {kUpArrow});
  for (const char* prompt : {"[Inic. 1/4]", "[Inic. 2/4]", "[Inic. 3/4]", "[Inic. 4/4]"})
    op.answer(prompt, {kUpArrow});
  op.answer("[Config. 1/5]", {});  // stop here
  EXPECT_THROW(run_program(ctx), ProgramExit);
  // The two steps "0,100" of the fixture's VSM.INI, read during the initialisation.
  EXPECT_EQ(t.state.step_count, 2);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
  EXPECT_EQ(op.questions.back(), "[Config. 1/5] Nome da colecao (arquivo dos dados)?");
}

TEST_F(RunSequenceTest, AbortAtTheLastSampleQuestionZeroesBothDacsAndStoresNothing) {
  configure_and_enter();
  std::size_t abort_at = 0;
  std::size_t menu_at = 0;
  // The actions note counts rather than iterators, because the access list still grows while the
  // program runs.
  op.on("[Medid. 4/4]", [&] { abort_at = t.ports.accesses.size(); });
  op.on(kEndMenu, [&] { menu_at = t.ports.accesses.size(); });
  op.answer(kEndMenu, {"f"});
  run_program(ctx);

  // The accesses in between are those of zeroing the fine DAC, then the main DAC; the
  // timer port is left out, its values follow the toggling the fake ports answer with.
  auto writes = [](auto first, auto last) {
    std::vector<PortAccess> out;
    std::copy_if(first, last, std::back_inserter(out),
                 [](const PortAccess& a) { return a.kind != PortAccess::in && a.port != 0x61; });
    return out;
  };
  // The expected writes come from the DAC functions themselves, run on a separate context, so the
  // test fixes the order fine then main without repeating port values.
  TestContext zeroing;
  write_fine_dac(zeroing.ctx, 0);
  write_main_dac(zeroing.ctx, 0);
  // Guards the slice below: without accesses between the two questions the range would be empty or
  // reversed.
  ASSERT_GT(menu_at, abort_at);
  const auto begin = t.ports.accesses.begin();
  EXPECT_EQ(writes(begin + static_cast<long>(abort_at), begin + static_cast<long>(menu_at)),
            writes(zeroing.ports.accesses.begin(), zeroing.ports.accesses.end()));
  EXPECT_FALSE(std::filesystem::exists("DADOS.VSM"));
  EXPECT_EQ(t.state.aborted, 1);
  EXPECT_FALSE(t.ctx.screen.in_graphics_mode());  // "F" at the end menu
  // One aborted Sample rings 3 times; the two aborted Samples of the next test give 6.
  EXPECT_EQ(t.clock.bells, 3);
}

TEST_F(RunSequenceTest, TheEndMenuIgnoresOtherKeysAndAsksForTheAttenuatorOnlyWhenNeeded) {
  configure_and_enter();
  op.answer("[Medid. 1/4]", keys("a2\r"));
  op.answer("[Medid. 2/4]", {"0"});
  op.answer("[Medid. 3/4]", keys("1\r"));
  op.answer("[Medid. 4/4]", {"a"});
  int sample = 0;
  // The first Sample ends with the ATTENUATOR at 10, the second with it at 1.
  op.on("[Medid. 4/4]", [&] { t.state.attenuation = ++sample == 1 ? 10.0f : 1.0f; });
  // All five keys belong to one asking of the menu: the first four must leave it waiting, and "p"
  // goes on to the next Sample. The second asking gets a capital "F", which must work like "f".
  op.answer(kEndMenu, {"\r", "x", kUpArrow, "1", "p"});
  op.answer(kEndMenu, {"F"});
  run_program(ctx);
  EXPECT_EQ(count_of(kAttenuatorBack), 1);
  EXPECT_EQ(count_of("[Medid. 1/4] Nome da amostra?"), 2);
  // The next Sample starts at its own questions; the configuration is not asked again.
  EXPECT_EQ(count_of("[Config. 1/5] Nome da colecao (arquivo dos dados)?"), 1);
  EXPECT_EQ(t.state.attenuation, 1);
  EXPECT_EQ(t.clock.bells, 6);
}

TEST_F(RunSequenceTest, NextSampleShowsTheCollectionAndTheAttenuation) {
  configure_and_enter();
  op.on("[Config. 5/5]", [&] { t.state.attenuation = 100; });
  std::vector<std::string> rows;
  // Copies the rows while the question stands, before later output can change them. The 27 columns
  // include trailing blanks, so leftovers of older text would show.
  op.on("[Medid. 1/4]", [&] {
    for (int r : {3, 4, 5, 7, 9}) rows.push_back(t.ctx.screen.row_text(r).substr(0, 27));
  });
  op.answer(kEndMenu, {"f"});
  run_program(ctx);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Colecao: DADOS.VSM         ",
                      "Amostra:                   ", "Massa [g]:                 ",
                      "Porta-amostra:             ", "Atenuacao:  100            "}));
  EXPECT_EQ(count_of(kAttenuatorBack), 1);
}

TEST_F(RunSequenceTest, ReinitialisationReadsTheSettingsAgainAndKeepsTheCalibration) {
  configure_and_enter();
  // Between the two initialisations the file grows from two steps to three and the calibration
  // values change, so that values read again can be told from values kept.
  op.on(kEndMenu, [&] {
    // As a calibration would have left them.
    t.state.reference_phase = 200;
    t.state.main_dac_linear = 19;
    ScratchDirectory::write(
        "VSM.INI", "SEQ.ETAPAS,0,50,100\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n");
  });
  std::vector<float> before_calibration;  // phase, linear coefficient, step count
  // Runs in both initialisations and overwrites its result; what is compared at the end is the
  // second pass, 200 and 19 kept and 3 steps read again.
  op.on("[Inic. 4/4]", [&] {
    before_calibration = {t.state.reference_phase, t.state.main_dac_linear, t.state.step_count};
  });
  op.answer(kEndMenu, {"r"});
  op.answer(kFirstQuestion, {"\r"});
  EXPECT_THROW(run_program(ctx), ProgramExit);  // no answer at the second [Config. 1/5]
  EXPECT_EQ(before_calibration, (std::vector<float>{200, 19, 3}));
  EXPECT_EQ(count_of("[Config. 1/5] Nome da colecao (arquivo dos dados)?"), 2);
}
// Two complete measurements, "p" between them and "f" after. Each record is one "AMO" line and
// three "HIS" lines, so two Samples make the 8 lines counted at the end.
TEST_F(RunSequenceTest, MeasuredSamplesAreStoredOneRecordEach) {
  op.answer(kFirstQuestion, {"\r"});
  op.answer("[Config. 1/5]", keys("dados\r"));
  op.answer("[Config. 2/5]", {"h"});
  op.answer("[Config. 4/5]", {"\r"});
  op.answer("[Config. 5/5]", {"\r"});
  op.answer("[Medid. 1/4]", keys("a1\r"));
  op.answer("[Medid. 2/4]", {"0"});
  op.answer("[Medid. 3/4]", keys("1\r"));
  op.answer("[Medid. 4/4]", {"\r"});
  op.answer("[Medid. 1/4]", keys("b2\r"));
  op.answer("[Medid. 2/4]", {"\r"});
  op.answer("[Medid. 3/4]", keys("2\r"));
  op.answer("[Medid. 4/4]", {"\r"});
  op.answer(kEndMenu, {"p"});
  op.answer(kEndMenu, {"f"});
  run_program(ctx);
  const std::string file = ScratchDirectory::read("DADOS.VSM");
  // The pattern spans the line break, so it also checks that the hysteresis lines follow the
  // header directly. The typed "a1" is stored as "A1".
  const auto first = file.find("\"AMO\",\"A1\",1,\"05/03/1996\"\r\n\"HIS\",");
  const auto second = file.find("\"AMO\",\"B2\",2,\"05/03/1996\"\r\n\"HIS\",");
  // Position 0: the file begins with the first record, with no heading before it.
  EXPECT_EQ(first, 0u);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(file.find("\"REM\""), std::string::npos);  // kind "H"
  // N = 2: one hysteresis line for each of Segments 1 to 3, per Sample.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 8);
}
}  // namespace
