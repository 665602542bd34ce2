// What an operator may type that the dialogues must survive: answers far longer than the
// PromptLine, control characters and extended keys at every question and inside lines.
// Each dialogue runs on a fresh screen, so anything written outside the PromptLine and the
// StatusPanel rows it owns, or a scroll, shows as a row that is not blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/program_exit.h"
#include "display/screen.h"
#include "holder_records.h"
#include "platform/pc_keys.h"
#include "runcontrol/collection_dialogue.h"
#include "runcontrol/run_sequence.h"
#include "runcontrol/sample_dialogue.h"
#include "runcontrol/sample_storage.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
constexpr std::size_t kLongAnswer = 10000;
constexpr int kHolderSteps = 3;

const std::vector<std::string>& extended_keys() {
  using namespace pc_keys;
  static const std::vector<std::string> keys = {
      extended(kScanUp),   extended(kScanDown), extended(kScanLeft), extended(kScanRight),
      extended(kScanHome), extended(kScanEnd),  extended(kScanPgUp), extended(kScanPgDn),
      extended(kScanIns),  extended(kScanDel),  function_key(1),     function_key(10)};
  return keys;
}

// Every control character but Enter, which answers, and Backspace, which edits a line.
std::vector<std::string> control_keys() {
  std::vector<std::string> keys;
  for (int byte = 0x00; byte <= 0x1f; ++byte)
    if (byte != '\r' && byte != '\b') keys.emplace_back(1, static_cast<char>(byte));
  keys.emplace_back(1, '\x7f');
  return keys;
}

// Control characters and extended keys, none of which may enter a line.
std::vector<std::string> line_stray_keys() {
  std::vector<std::string> keys = control_keys();
  keys.insert(keys.end(), extended_keys().begin(), extended_keys().end());
  return keys;
}
// The same, and Backspace, none of which may answer a question.
std::vector<std::string> question_stray_keys() {
  std::vector<std::string> keys = line_stray_keys();
  keys.push_back(pc_keys::kBackspace);
  return keys;
}

void type_keys(ScriptedKeyboard& keyboard, const std::vector<std::string>& keys) {
  for (const auto& key : keys) keyboard.type_key(key);
}

std::string prompt_row(TestContext& t) {
  return t.ctx.screen.row_text(Screen::kRows);
}

// No row above the PromptLine holds anything but the StatusPanel rows given.
void expect_only_rows_written(TestContext& t, const std::vector<int>& panel_rows) {
  const std::string blank(Screen::kColumns, ' ');
  for (int row = 1; row < Screen::kRows; ++row) {
    if (std::find(panel_rows.begin(), panel_rows.end(), row) != panel_rows.end()) continue;
    EXPECT_EQ(t.ctx.screen.row_text(row), blank) << "row " << row;
  }
}

// What an over-long answer leaves: the question and the answer up to column 80.
std::string cut_line(const std::string& question, char answer) {
  const std::string start = question + "? ";
  return start + std::string(Screen::kColumns - start.size(), answer);
}

struct OperatorInputTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  OperatorInputTest() {
    t.state.holder_file_name = "PORTAS.VSM";
    t.state.step_count = kHolderSteps;
    append_holder("PORTAS.VSM", "PORTA3", 0.25f, kHolderSteps);
  }
};

// The keys after the long answer go on with the dialogue: the characters beyond column
// 80 were taken and dropped, so none of them answers a later question.
TEST_F(OperatorInputTest, ALongCollectionNameStopsAtColumn80) {
  const std::string question = "[Config. 1/5] Nome da colecao (arquivo dos dados)";
  for (const auto& [answer, name] : std::vector<std::pair<std::string, std::string>>{
           {std::string(kLongAnswer, 'a'), "AAAAAAAA.VSM"},
           {"d." + std::string(kLongAnswer, 'x'),
            "D." + std::string(Screen::kColumns - question.size() - 4, 'X')}}) {
    TestContext c;
    c.keyboard.type(answer + "\r");
    EXPECT_THROW(configure_collection(c.ctx), ProgramExit);  // at [Config. 2/5]
    EXPECT_EQ(c.state.collection_file_name, name);
    EXPECT_EQ(c.ctx.screen.row_text(3).substr(0, 27), "Colecao: " + name.substr(0, 12) + "      ");
    c.keyboard.type(answer + "\rhzm");
    configure_collection(c.ctx);
    EXPECT_EQ(c.state.cycle_kind, "H");
    EXPECT_EQ(c.state.cycle_start, "Z");
    EXPECT_EQ(c.state.cycle_turn, "M");
    EXPECT_TRUE(c.keyboard.empty());
    expect_only_rows_written(c, {3});
  }
}

TEST_F(OperatorInputTest, ALongSampleNameAndMassStopAtColumn80) {
  const std::string name_question = "[Medid. 1/4] Nome da amostra";
  // 45 digits to column 80 are far beyond a float: refused, then asked again.
  t.keyboard.type(std::string(kLongAnswer, 'b') + "\r0" + std::string(kLongAnswer, '9') + "\r");
  EXPECT_THROW(enter_sample(t.ctx), ProgramExit);
  EXPECT_EQ(prompt_row(t), std::string("Redo from start") + std::string(65, ' '));
  EXPECT_EQ(t.state.sample_name, std::string(Screen::kColumns - name_question.size() - 2, 'B'));
  EXPECT_EQ(t.ctx.screen.row_text(4).substr(0, 27), "Amostra: " + std::string(18, 'B'));

  TestContext u;
  u.keyboard.type("x\r0");
  u.keyboard.type("0." + std::string(kLongAnswer, '5') + "\r");
  EXPECT_THROW(enter_sample(u.ctx), ProgramExit);  // at [Medid. 4/4]
  EXPECT_EQ(prompt_row(u).substr(0, 12), "[Medid. 4/4]");
  EXPECT_NEAR(u.state.sample_mass, 0.5555556f, 1e-6f);
  expect_only_rows_written(u, {4, 5, 7});
}

TEST_F(OperatorInputTest, ALongMassWithAHolderStopsAtColumn80) {
  // The holder's question leaves 10 columns for the answer, the refused holder's 7.
  const std::string fitting =
      "[Medid. 3/4] Massa [g]: amostra + porta-amost.+ tampa + PVC(6cm*6cm)";
  const std::string refused =
      "[Medid. 3/4] N.o de etapas/nome do porta-amostra ruim. Massa da amostra";
  for (const auto& [holder, question, mass] : std::vector<std::tuple<char, std::string, float>>{
           {'3', fitting, 1.1111111f - 0.25f}, {'4', refused, 1.11111f}}) {
    TestContext c;
    c.state.holder_file_name = "PORTAS.VSM";
    c.state.step_count = kHolderSteps;
    c.keyboard.type(std::string("x\r") + holder + "1." + std::string(kLongAnswer, '1'));
    c.keyboard.type_key(pc_keys::kEnter);
    EXPECT_THROW(enter_sample(c.ctx), ProgramExit);  // at [Medid. 4/4]
    EXPECT_NEAR(c.state.sample_mass, mass, 1e-6f) << question;
    EXPECT_EQ(c.state.holder_number, holder == '3' ? 3 : 0);
    expect_only_rows_written(c, {4, 5, 7});
  }
}

TEST_F(OperatorInputTest, ALongFileNameAfterAFailedWriteIsCutAndTheRecordStored) {
  t.state.sample_name = "FE3O4";
  t.state.sample_mass = 0.25f;
  t.state.collection_file_name = "SEMPASTA/DADOS.VSM";  // no such folder
  t.keyboard.type(std::string(kLongAnswer, 'c') + "\r");
  save_sample(t.ctx);
  EXPECT_EQ(t.state.collection_file_name, "CCCCCCCC.VSM");
  EXPECT_EQ(ScratchDirectory::read("CCCCCCCC.VSM"), "\"AMO\",\"FE3O4\",.25,\"05/03/1996\"\r\n");
  EXPECT_TRUE(t.keyboard.empty());
  expect_only_rows_written(t, {3});
}

TEST_F(OperatorInputTest, TheRetryQuestionLineStopsAtColumn80) {
  t.state.collection_file_name = "SEMPASTA/DADOS.VSM";
  t.keyboard.type(std::string(kLongAnswer, 'c'));
  EXPECT_THROW(save_sample(t.ctx), ProgramExit);  // before Enter
  EXPECT_EQ(prompt_row(t), cut_line("Erro (Path not found). Outro arquivo (<CR> repete)", 'c'));
}

TEST_F(OperatorInputTest, StrayKeysNeitherAnswerNorEnterTheConfiguration) {
  t.keyboard.type("d");
  type_keys(t.keyboard, line_stray_keys());
  t.keyboard.type("ados\r");
  for (const char* answer : {"a", "s", "m", "\r"}) {  // [Config. 2/5] to [Config. 5/5]
    type_keys(t.keyboard, question_stray_keys());
    t.keyboard.type(answer);
  }
  configure_collection(t.ctx);
  EXPECT_EQ(t.state.collection_file_name, "DADOS.VSM");
  EXPECT_EQ(t.state.cycle_kind, "A");
  EXPECT_EQ(t.state.cycle_order, "S");
  EXPECT_EQ(t.state.cycle_start, "M");
  EXPECT_EQ(t.state.cycle_turn, "M");
  EXPECT_TRUE(t.keyboard.empty());
  expect_only_rows_written(t, {3});
}

TEST_F(OperatorInputTest, StrayKeysInsideTheSampleAnswersAreNotTaken) {
  t.keyboard.type("fe");
  type_keys(t.keyboard, line_stray_keys());
  t.keyboard.type("3o4\r3");
  t.keyboard.type("0.");
  type_keys(t.keyboard, line_stray_keys());
  t.keyboard.type("75\rx");
  enter_sample(t.ctx);
  EXPECT_EQ(t.state.sample_name, "FE3O4");
  EXPECT_EQ(t.state.holder_number, 3);
  EXPECT_FLOAT_EQ(t.state.sample_mass, 0.75f - 0.25f);
  EXPECT_EQ(t.state.aborted, 0);
  EXPECT_TRUE(t.keyboard.empty());
  expect_only_rows_written(t, {4, 5, 7});
}

// [Medid. 2/4] takes any key: a stray one is holder 0. [Medid. 4/4] likewise: only "A"
// aborts, so Ctrl-A (0x01) or an extended key whose scan code is 'A' or 'a' starts the cycle.
TEST_F(OperatorInputTest, AStrayKeyAtAOneKeyQuestionIsTakenAsItsAnswer) {
  std::vector<std::string> keys = question_stray_keys();
  keys.push_back(std::string("\0A", 2));
  keys.push_back(std::string("\0a", 2));
  for (const std::string& key : keys) {
    TestContext c;
    c.state.holder_file_name = "PORTAS.VSM";
    c.keyboard.type("x\r");
    c.keyboard.type_key(key);
    c.keyboard.type("1\r");
    c.keyboard.type_key(key);
    enter_sample(c.ctx);
    EXPECT_EQ(c.state.holder_number, 0);
    EXPECT_EQ(c.state.sample_mass, 1);
    EXPECT_EQ(c.state.aborted, 0);
    EXPECT_EQ(c.state.pass_number, 1);
    EXPECT_TRUE(c.keyboard.empty());
  }
}

// Only "F" or "f" at the first question ends the program; Ctrl-F (0x06) and every other
// stray key go on to read VSM.INI, which is missing here.
TEST_F(OperatorInputTest, NoStrayKeyEndsTheProgramAtTheFirstQuestion) {
  for (const std::string& key : question_stray_keys()) {
    TestContext c;
    start_up(c.ctx);
    c.keyboard.type_key(key);
    EXPECT_THROW(run_program(c.ctx), FileError);
    EXPECT_TRUE(c.keyboard.empty());
  }
}

}  // namespace
