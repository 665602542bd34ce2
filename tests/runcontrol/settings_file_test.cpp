/*
 * Feeds read_settings different VSM.INI texts and checks what reaches the RunState. The table
 * cases write their text to a scratch directory and preset fields with marker values, so an absent
 * key shows as an unchanged marker. A StepSequence of more than 20 values leads to a prompt and a
 * wait for a key, during which CorrectingOperator replaces the file; the reading then starts over.
 */
#include "runcontrol/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
// The values start at index 1 and step_count says how many there are; a count of 0 gives an empty
// vector.
std::vector<float> steps(const RunState& state) {
  return {state.step_values.begin() + 1,
          state.step_values.begin() + 1 + static_cast<int>(state.step_count)};
}

// An empty result means that no FileError came; other exceptions pass through.
std::string error_of_reading(TestContext& t) {
  try {
    read_settings(t.ctx);
  } catch (const FileError& error) {
    return error.message;
  }
  return "";
}

struct StepCase {
  std::string lines;
  std::vector<float> values;
};

TEST(ReadSettings, StepSequenceLines) {
  // The odd rows fit one rule: read a number ignoring blanks, then move on by its printed width
  // and one place for the comma. "0 50" reads as 50, three places are skipped, and the last 0
  // becomes a value of its own. A minus takes up the extra place, so after -50 the rest is ",100",
  // which yields 0 twice.
  const std::vector<StepCase> cases = {
      {"SEQ.ETAPAS,0,50,100,200,500,1000\r\n", {0, 50, 100, 200, 500, 1000}},
      {"SEQ.ETAPAS\r\n0,50,100\r\n", {0, 50, 100}},
      {"SEQ.ETAPAS,0,.5,1,2.5\r\n", {0, 0.5f, 1, 2.5f}},
      {"SEQ.ETAPAS,0 50\r\n", {50, 0}},
      {"SEQ.ETAPAS,100, 200, 300\r\n", {100, 200, 0, 300}},
      {"SEQ.ETAPAS,-50,100\r\n", {-50, 0, 0}},
      {"SEQ.ETAPAS,0,50  \r\n", {0, 50, 0}},
      {"SEQ.ETAPAS,1,2\r\nSEQ.ETAPAS,7\r\n", {7}},  // the last occurrence counts
      {"seq.etapas,1,2\r\n", {9}},                  // keys are compared exactly
      {"SEQ.ETAPAS,\r\n", {}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", c.lines);
    TestContext t;
    // The 9 stays only where no key matched; a key with nothing after its comma gives a count of 0
    // instead.
    t.state.step_values[1] = 9;
    t.state.step_count = 1;
    read_settings(t.ctx);
    EXPECT_EQ(steps(t.state), c.values) << c.lines;
  }
}

TEST(ReadSettings, ReferenceMassAndHolderFile) {
  struct Case {
    std::string lines;
    float mass;
    std::string holder_file;
  };
  // Text that is no number gives mass 0, not the old 5, and a blank after the comma stays part of
  // the file name.
  for (const auto& c : std::vector<Case>{
           {"MASS.CALIBRADOR,.1234\r\n", 0.1234f, "OLD.VSM"},
           {"MASS.CALIBRADOR,nada\r\n", 0, "OLD.VSM"},
           {"ARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n", 5, "PORTAS.VSM"},
           {"ARQ.PORTA-AMOSTRAS, PORTAS.VSM\r\n", 5, " PORTAS.VSM"},
           {"OUTRA.CHAVE,1\r\nMASS.CALIBRADOR\r\n.5\r\n", 0.5f, "OLD.VSM"},
           // an empty line takes the next line as its value, even a key
           {"\r\nMASS.CALIBRADOR,.2\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n", 5, "P.VSM"},
       }) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", c.lines);
    TestContext t;
    t.state.reference_mass = 5;
    t.state.holder_file_name = "OLD.VSM";
    t.state.step_values[1] = 3;
    t.state.step_count = 1;
    read_settings(t.ctx);
    EXPECT_EQ(t.state.reference_mass, c.mass) << c.lines;
    EXPECT_EQ(t.state.holder_file_name, c.holder_file) << c.lines;
    EXPECT_EQ(steps(t.state), std::vector<float>{3}) << c.lines;  // absent key: unchanged
  }
}

TEST(ReadSettings, MissingOrTruncatedFileIsAFileError) {
  ScratchDirectory dir;
  TestContext t;
  EXPECT_EQ(error_of_reading(t), "File not found");
  // The empty line takes the next line as its value, and the file ends there.
  ScratchDirectory::write("VSM.INI", "MASS.CALIBRADOR,.1\r\n\r\n");
  EXPECT_EQ(error_of_reading(t), "Input past end of file");
}

TEST(ReadSettings, OnlyTheFileInTheCurrentDirectoryIsRead) {
  ScratchDirectory dir;
  std::filesystem::create_directory("SUB");
  ScratchDirectory::write("SUB/VSM.INI", "MASS.CALIBRADOR,.1\r\n");
  // The ScratchDirectory destructor returns to the earlier directory before deleting, so the test
  // may end inside SUB.
  std::filesystem::current_path("SUB");
  TestContext t;
  read_settings(t.ctx);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
}

// The operator told to correct VSM.INI: notes the PromptLine and writes the next version of
// the file before pressing the key.
class CorrectingOperator : public Keyboard {
 public:
  CorrectingOperator(const Screen& screen, std::vector<std::string> corrections)
      : screen_(screen), corrections_(std::move(corrections)) {}
  std::string wait_key(KeyWait) override {
    std::string row = screen_.row_text(30);
    row.erase(row.find_last_not_of(' ') + 1);
    prompts.push_back(row);
    // With no correction left the wait ends in ProgramExit, so a file that is still refused cannot
    // keep the test looping.
    if (prompts.size() > corrections_.size()) throw ProgramExit{3};
    ScratchDirectory::write("VSM.INI", corrections_[prompts.size() - 1]);
    return "x";
  }
  std::string look_key() override { return {}; }
  std::vector<std::string> prompts;

 private:
  const Screen& screen_;
  std::vector<std::string> corrections_;
};

// step_line(3) gives SEQ.ETAPAS,0,10,20; the tail goes before the line end.
std::string step_line(int values, const std::string& tail = "") {
  std::string line = "SEQ.ETAPAS";
  for (int v = 0; v < values; ++v) line += "," + std::to_string(v * 10);
  return line + tail + "\r\n";
}

// More than 20 values are refused with their count, the file is read again after the key
// until it fits, and the StepSequence is only ever the one that fitted. A line ending in
// blanks counts its blank pairs as values too; a very long line is counted no further than
// 99, and quickly.
TEST(ReadSettings, MoreThan20ValuesAreRefusedUntilTheFileIsCorrected) {
  const std::string too_long_a_line = "SEQ.ETAPAS,0,50,100" + std::string(1'000'000, ' ') + "\r\n";
  // The first version is on disk at the start and each later one answers one prompt. 20 values
  // pass at once; 19 values and four blanks make 21, since the last number takes one blank with it
  // and the other three count as two.
  const struct {
    std::vector<std::string> versions;
    std::vector<std::string> prompts;
    std::vector<float> values;
  } cases[] = {
      {{step_line(20)}, {}, {0,   10,  20,  30,  40,  50,  60,  70,  80,  90,
                             100, 110, 120, 130, 140, 150, 160, 170, 180, 190}},
      {{step_line(25), step_line(3)},
       {"SEQ.ETAPAS tem 25 valores (maximo 20): corrigir VSM.INI e <CR>."},
       {0, 10, 20}},
      {{step_line(19, "    "), step_line(21), step_line(2)},
       {"SEQ.ETAPAS tem 21 valores (maximo 20): corrigir VSM.INI e <CR>.",
        "SEQ.ETAPAS tem 21 valores (maximo 20): corrigir VSM.INI e <CR>."},
       {0, 10}},
      {{too_long_a_line, step_line(1)},
       {"SEQ.ETAPAS tem mais de 99 valores (maximo 20): corrigir VSM.INI e <CR>."},
       {0}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", c.versions.front() + "MASS.CALIBRADOR,.1\r\n");
    TestContext t;
    t.state.holder_remanence_count = 42;  // the field after the table must stay untouched
    CorrectingOperator op(t.test_screen.screen, {c.versions.begin() + 1, c.versions.end()});
    // Built by hand so that the operator replaces the keyboard of t while state and screen stay
    // shared with it.
    Context ctx{t.state, t.ports, t.test_screen.screen, op, t.clock};
    read_settings(ctx);
    EXPECT_EQ(op.prompts, c.prompts);
    EXPECT_EQ(steps(t.state), c.values);
    EXPECT_EQ(t.state.step_values[0], 0);
    EXPECT_EQ(t.state.holder_remanence_count, 42);
  }
}

TEST(ReadSettings, TheDemoSettingsFileIsRead) {
  const std::string demo = std::string(VSM_SOURCE_DIR) + "/demo/VSM.INI";
  ScratchDirectory dir;
  // The copy runs after the change of directory, so VSM_SOURCE_DIR has to be absolute.
  std::filesystem::copy_file(demo, "VSM.INI");
  TestContext t;
  read_settings(t.ctx);
  EXPECT_EQ(t.state.step_count, 18);
  EXPECT_EQ(t.state.step_values[1], 0);
  EXPECT_EQ(t.state.step_values[18], 1000);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
  EXPECT_EQ(t.state.holder_file_name, "PORTAS.VSM");
}
}  // namespace
