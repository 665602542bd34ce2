/*
 * Checks how the text of VSM.INI becomes step values, reference mass and holder file name in the
 * RunState. Two levels are tested: read_settings_values takes the records as they come, odd ones
 * included, while read_settings opens the file in the current directory and questions the operator
 * about mistakes. For the second level a CorrectingOperator plays the other side, replacing the
 * file at each prompt so that the next reading finds a new version. Tests of read_settings need a
 * ScratchDirectory first, since the file name is relative.
 */
#include "runcontrol/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "display/screen.h"
#include "runcontrol/item_reader.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
// The sequence is stored from index 1, so a step_count of 2 means entries 1 and 2; entry 0 is not
// part of it.
std::vector<float> steps(const RunState& state) {
  return {state.step_values.begin() + 1,
          state.step_values.begin() + 1 + static_cast<int>(state.step_count)};
}

// The values as the records give them, whatever the file's mistakes.
void read_values(RunState& state, const std::string& text) {
  // Goes past the checks of read_settings: no file, screen or operator is involved, so a badly
  // written line yields values instead of a question.
  ItemReader reader{text};
  read_settings_values(state, reader);
}

// Completes a file whose step line is under test; read_settings asks for a correction when either
// of these keys is absent.
const std::string kOtherKeys = "MASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";

// Gives the message of a FileError, or "" when the reading succeeds. Other exceptions, such as
// ProgramExit from an unexpected question, pass through and fail the test.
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
  // Loosely written lines have fixed, literal results: "100, 200, 300" gives four values, 100,
  // 200, 0, 300, and not three. A repeated key replaces the earlier sequence with its count, so
  // 1,2 followed by 7 leaves one value. The checks tested further down keep such lines from being
  // used unnoticed.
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
    RunState state;
    // The preset 9 tells a key that was not recognised, which leaves {9}, from a recognised key
    // without values, which leaves an empty sequence.
    state.step_values[1] = 9;
    state.step_count = 1;
    read_values(state, c.lines);
    EXPECT_EQ(steps(state), c.values) << c.lines;
  }
}

TEST(ReadSettings, ReferenceMassAndHolderFile) {
  struct Case {
    std::string lines;
    float mass;
    std::string holder_file;
  };
  // An expected 5 or "OLD.VSM" means the preset survived. Text instead of a number does not keep
  // the preset: "nada" gives 0. A key alone on its line takes its value from the next line, as
  // with .5, and a blank before the file name stays part of the name.
  for (const auto& c : std::vector<Case>{
           {"MASS.CALIBRADOR,.1234\r\n", 0.1234f, "OLD.VSM"},
           {"MASS.CALIBRADOR,nada\r\n", 0, "OLD.VSM"},
           {"ARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n", 5, "PORTAS.VSM"},
           {"ARQ.PORTA-AMOSTRAS, PORTAS.VSM\r\n", 5, " PORTAS.VSM"},
           {"OUTRA.CHAVE,1\r\nMASS.CALIBRADOR\r\n.5\r\n", 0.5f, "OLD.VSM"},
           // an empty line takes the next line as its value, even a key
           {"\r\nMASS.CALIBRADOR,.2\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n", 5, "P.VSM"},
       }) {
    // The presets differ from the values in the cases, so an untouched field can be told from one
    // that was read.
    RunState state;
    state.reference_mass = 5;
    state.holder_file_name = "OLD.VSM";
    state.step_values[1] = 3;
    state.step_count = 1;
    read_values(state, c.lines);
    EXPECT_EQ(state.reference_mass, c.mass) << c.lines;
    EXPECT_EQ(state.holder_file_name, c.holder_file) << c.lines;
    EXPECT_EQ(steps(state), std::vector<float>{3}) << c.lines;  // absent key: unchanged
  }
}

TEST(ReadSettings, MissingOrTruncatedFileIsAFileError) {
  ScratchDirectory dir;
  TestContext t;
  // Read before any file is written, so the directory is still empty.
  EXPECT_EQ(error_of_reading(t), "File not found");
  // The closing empty line is taken as a key and needs a following line for its value; the file
  // ends first, and that is an error of its own and not a question to the operator.
  ScratchDirectory::write("VSM.INI", "MASS.CALIBRADOR,.1\r\n\r\n");
  EXPECT_EQ(error_of_reading(t), "Input past end of file");
}

TEST(ReadSettings, OnlyTheFileInTheCurrentDirectoryIsRead) {
  ScratchDirectory dir;
  std::filesystem::create_directory("SUB");
  ScratchDirectory::write("SUB/VSM.INI", "SEQ.ETAPAS,0,5\r\n" + kOtherKeys);
  // Needs no undoing: the ScratchDirectory destructor returns to the earlier directory before it
  // deletes the tree.
  std::filesystem::current_path("SUB");
  TestContext t;
  read_settings(t.ctx);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
}

// The operator told to correct VSM.INI: notes the PromptLine and writes the next version of
// the file before pressing the key.
class CorrectingOperator : public Keyboard {
 public:
  // The corrections are used in order, one per prompt. The screen is held by reference and must
  // outlive the operator.
  CorrectingOperator(const Screen& screen, std::vector<std::string> corrections)
      : screen_(screen), corrections_(std::move(corrections)) {}
  // Taking the prompt from row 30 checks what the operator would really see, cut to the screen and
  // with the padding removed.
  std::string wait_key(KeyWait) override {
    std::string row = screen_.row_text(30);
    row.erase(row.find_last_not_of(' ') + 1);
    prompts.push_back(row);
    // The prompt is recorded before this test, so an unexpected question still appears in prompts.
    // With n corrections, question n + 1 ends the run, where a file refused again and again would
    // otherwise loop without end.
    if (prompts.size() > corrections_.size()) throw ProgramExit{3};
    // Prompt 1 writes correction 0, and so on. The file must be complete before the key is
    // returned, because the key makes read_settings open it again.
    ScratchDirectory::write("VSM.INI", corrections_[prompts.size() - 1]);
    // Not Enter, although the prompt names <CR>: another key has to do as well.
    return "x";
  }
  std::string look_key() override { return {}; }
  std::vector<std::string> prompts;

 private:
  const Screen& screen_;
  std::vector<std::string> corrections_;
};

// A complete file with that many steps, counting up in tens: step_line(3) starts with
// "SEQ.ETAPAS,0,10,20".
std::string step_line(int values, const std::string& tail = "") {
  std::string line = "SEQ.ETAPAS";
  for (int v = 0; v < values; ++v) line += "," + std::to_string(v * 10);
  return line + tail + "\r\n" + kOtherKeys;
}

// More than 20 values are refused with their count, the file is read again after the key
// until it fits, and the StepSequence is only ever the one that fitted.
TEST(ReadSettings, MoreThan20ValuesAreRefusedUntilTheFileIsCorrected) {
  // The first version is the file found at the start and the others are the corrections, so there
  // is one prompt fewer than versions. The cases cover both sides of the limit: 20 values pass, 21
  // are refused, also when they come as the correction of 22.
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
      {{step_line(22), step_line(21), step_line(2)},
       {"SEQ.ETAPAS tem 22 valores (maximo 20): corrigir VSM.INI e <CR>.",
        "SEQ.ETAPAS tem 21 valores (maximo 20): corrigir VSM.INI e <CR>."},
       {0, 10}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", c.versions.front());
    TestContext t;
    t.state.holder_remanence_count = 42;  // the field after the table must stay untouched
    CorrectingOperator op(t.test_screen.screen, {c.versions.begin() + 1, c.versions.end()});
    Context ctx{t.state, t.ports, t.test_screen.screen, op, t.clock};
    read_settings(ctx);
    EXPECT_EQ(op.prompts, c.prompts);
    EXPECT_EQ(steps(t.state), c.values);
    // With the field after the table checked below, this covers both ends: refused values must not
    // spill over either edge.
    EXPECT_EQ(t.state.step_values[0], 0);
    EXPECT_EQ(t.state.holder_remanence_count, 42);
  }
}

// A file without mistakes, used both as the correction for each mistake and as a shape to be
// accepted as it stands.
const std::string kGood =
    "SEQ.ETAPAS,0,50,100\r\nMASS.CALIBRADOR,.1\r\nARQ.PORTA-AMOSTRAS,PORTAS.VSM\r\n";

// Puts the step line first, so the mistakes made with it are reported for "Linha 1".
std::string with_steps(const std::string& values) {
  return "SEQ.ETAPAS," + values + "\r\n" + kOtherKeys;
}
// Puts the mass on the second line, hence "Linha 2" in its cases.
std::string with_mass(const std::string& value) {
  return "SEQ.ETAPAS,0,50\r\nMASS.CALIBRADOR," + value + "\r\nARQ.PORTA-AMOSTRAS,P.VSM\r\n";
}

// Each mistake is told on the PromptLine, with its line and what is wrong, the operator's key
// reads the file again, and the corrected file is what counts.
TEST(ReadSettings, AMistakeIsToldUntilTheFileIsCorrected) {
  const std::string tail = ": corrigir VSM.INI e <CR>.";
  const struct {
    std::string file;
    std::string prompt;  // without the tail
  } cases[] = {
      {with_mass("0,1"), "Linha 2: MASS.CALIBRADOR com \",1\" a mais"},
      {with_mass("abc"), "Linha 2: MASS.CALIBRADOR sem numero"},
      {with_mass(""), "Linha 2: MASS.CALIBRADOR sem numero"},
      {with_mass("0"), "Linha 2: MASS.CALIBRADOR deve ser maior que 0"},
      {with_mass("-.1"), "Linha 2: MASS.CALIBRADOR deve ser maior que 0"},
      {with_mass(".1 g"), "Linha 2: MASS.CALIBRADOR com \"g\" a mais"},
      {"SEQ.ETAPAS,0,50\r\nMASS.CALIBRADOR = 0.1\r\nARQ.PORTA-AMOSTRAS = P.VSM\r\n",
       "Linha 2: chave \"MASS.CALIBRADOR ...\" desconhecida"},
      {"SEQ.ETAPA,0,50\r\n" + kOtherKeys, "Linha 1: chave \"SEQ.ETAPA\" desconhecida"},
      {"\x1b[2J,0\r\n" + kGood, "Linha 1: chave \"\\x1b[2J\" desconhecida"},
      {"SEQ.ETAPAS,0,50\r\nMASS.CALIBRADOR,.1\r\n", "Falta a chave ARQ.PORTA-AMOSTRAS"},
      {kOtherKeys, "Falta a chave SEQ.ETAPAS"},
      {kGood + "SEQ.ETAPAS,0,10\r\n", "Linha 4: SEQ.ETAPAS repetida (linha 1)"},
      {"SEQ.ETAPAS\r\n0,50\r\n\r\n" + kOtherKeys + "ARQ.PORTA-AMOSTRAS,X\r\n",
       "Linha 3: linha vazia (esconde a seguinte)"},
      {with_steps(""), "Linha 1: SEQ.ETAPAS sem valores"},
      {with_steps("0,50,-100"), "Linha 1: SEQ.ETAPAS valor 3 (\"-100\") negativo"},
      {with_steps("0 50"), "Linha 1: SEQ.ETAPAS valor 1 (\"0 50\") com espaco"},
      {with_steps("100, 200, 300"), "Linha 1: SEQ.ETAPAS valor 2 (\" 200\") com espaco"},
      {with_steps("0,50  "), "Linha 1: SEQ.ETAPAS valor 2 (\"50  \") com espaco"},
      {with_steps("0,50,100" + std::string(1'000'000, ' ')),
       "Linha 1: SEQ.ETAPAS valor 3 (\"100  ...\") com espaco"},
      {with_steps("0,0.5,1"), "Linha 1: SEQ.ETAPAS valor 2: escrever .5"},
      {with_steps("0,050"), "Linha 1: SEQ.ETAPAS valor 2: escrever 50"},
      {with_steps("0,100000000"), "Linha 1: SEQ.ETAPAS valor 2: escrever 1E+08"},
      {with_steps("0,,50"), "Linha 1: SEQ.ETAPAS valor 2 vazio (\",50\")"},
      {with_steps("0,50,abc"), "Linha 1: SEQ.ETAPAS valor 3 (\"abc\") nao e numero"},
      {with_steps("0,5" + std::string(17, ',') + "x"),
       "Linha 1: SEQ.ETAPAS valor 3 vazio (\",,,,,...\")"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", c.file);
    TestContext t;
    // A single correction: if kGood were refused too, the second prompt would throw ProgramExit.
    CorrectingOperator op(t.test_screen.screen, {kGood});
    Context ctx{t.state, t.ports, t.test_screen.screen, op, t.clock};
    // Catching here names the failing case, where an escaping exception would end the loop without
    // telling which file caused it.
    try {
      read_settings(ctx);
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the corrected file was refused too";
    } catch (const FileError& e) {
      ADD_FAILURE() << e.message << " " << c.file;
    }
    // Fatal on purpose, since prompts[0] is read next.
    ASSERT_EQ(op.prompts.size(), 1u) << c.file;
    EXPECT_EQ(op.prompts[0], c.prompt + tail);
    // A longer message would be cut at the edge of the screen, and its end tells the operator what
    // to do.
    EXPECT_LE(c.prompt.size() + tail.size(), std::size_t{Screen::kColumns});
    // Exactly the steps of kGood, so nothing of the refused file remains.
    EXPECT_EQ(steps(t.state), (std::vector<float>{0, 50, 100})) << c.file;
    EXPECT_EQ(t.state.reference_mass, 0.1f);
  }
}

// Every shape the reader takes as written reads as it did, with nothing to correct.
TEST(ReadSettings, EveryWellWrittenShapeIsReadWithoutAQuestion) {
  // Accepted variations: the value on the line after its key, keys in another order, ";" between
  // steps, a quoted key, bare LF line ends, a comma at the end and blanks around the mass. Unlike
  // a step, the mass may be written 0.1. The long list has exactly 20 values, the most allowed.
  for (const std::string& file : std::vector<std::string>{
           kGood,
           "SEQ.ETAPAS\r\n0,.5,1,2.5\r\nMASS.CALIBRADOR\r\n.1234\r\nARQ.PORTA-AMOSTRAS\r\nP."
           "VSM\r\n",
           "ARQ.PORTA-AMOSTRAS, PORTAS.VSM\r\nMASS.CALIBRADOR,1E-1\r\nSEQ.ETAPAS,0;50;100\r\n",
           "\"SEQ.ETAPAS\",0,50,\nMASS.CALIBRADOR, 0.1 \nARQ.PORTA-AMOSTRAS,\n",
           with_steps("0,4,5,6,7,8,10,15,20,30,50,75,100,150,200,300,500,700,850,1000"),
           with_steps("0,1000000,1E+07"),
       }) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", file);
    TestContext t;
    // Without corrections the first question already ends the run, so a shape refused by mistake
    // fails at once.
    CorrectingOperator op(t.test_screen.screen, {});
    Context ctx{t.state, t.ports, t.test_screen.screen, op, t.clock};
    read_settings(ctx);
    EXPECT_EQ(op.prompts, std::vector<std::string>{}) << file;
    // A second state filled by the unchecked reader serves as the expectation: for an accepted
    // file, the checks must not alter a single value.
    RunState as_read;
    read_values(as_read, file);
    EXPECT_EQ(steps(t.state), steps(as_read)) << file;
    EXPECT_EQ(t.state.reference_mass, as_read.reference_mass) << file;
    EXPECT_EQ(t.state.holder_file_name, as_read.holder_file_name) << file;
  }
}

TEST(ReadSettings, TheDemoSettingsFileIsRead) {
  // Has to be an absolute path, because the ScratchDirectory on the next line changes the current
  // directory before the copy is made.
  const std::string demo = std::string(VSM_SOURCE_DIR) + "/demo/VSM.INI";
  ScratchDirectory dir;
  std::filesystem::copy_file(demo, "VSM.INI");
  TestContext t;
  read_settings(t.ctx);
  // 18 steps, with the first and the last checked by index. These figures belong to the demo file,
  // so a change there has to be repeated here.
  EXPECT_EQ(t.state.step_count, 18);
  EXPECT_EQ(t.state.step_values[1], 0);
  EXPECT_EQ(t.state.step_values[18], 1000);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
  EXPECT_EQ(t.state.holder_file_name, "PORTAS.VSM");
}
}  // namespace
