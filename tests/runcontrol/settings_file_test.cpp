#include "runcontrol/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
std::vector<float> steps(const RunState& state) {
  return {state.step_values.begin() + 1,
          state.step_values.begin() + 1 + static_cast<int>(state.step_count)};
}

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
  ScratchDirectory::write("VSM.INI", "MASS.CALIBRADOR,.1\r\n\r\n");
  EXPECT_EQ(error_of_reading(t), "Input past end of file");
}

TEST(ReadSettings, OnlyTheFileInTheCurrentDirectoryIsRead) {
  ScratchDirectory dir;
  std::filesystem::create_directory("SUB");
  ScratchDirectory::write("SUB/VSM.INI", "MASS.CALIBRADOR,.1\r\n");
  std::filesystem::current_path("SUB");
  TestContext t;
  read_settings(t.ctx);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
}

TEST(ReadSettings, MoreThan20ValuesKeepsTheFirst20AndTellsTheOperator) {
  ScratchDirectory dir;
  std::string line = "SEQ.ETAPAS";
  for (int v = 0; v < 25; ++v) line += "," + std::to_string(v * 10);
  ScratchDirectory::write("VSM.INI", line + "\r\nMASS.CALIBRADOR,.1\r\n");
  TestContext t;
  t.state.holder_remanence_count = 42;  // the field after the table must stay untouched
  t.keyboard.type("x");
  read_settings(t.ctx);
  EXPECT_EQ(t.state.step_count, 20);
  EXPECT_EQ(t.state.step_values[20], 190);
  EXPECT_EQ(t.state.step_values[0], 0);
  EXPECT_EQ(t.state.reference_mass, 0.1f);
  EXPECT_TRUE(t.keyboard.empty());
  EXPECT_EQ(t.ctx.screen.row_text(30).substr(0, 64),
            "SEQ.ETAPAS tem mais de 20 valores: usados os 20 primeiros. <CR>.");
}

// A long StepSequence line was read in time quadratic in its length (two characters
// removed per value, each value scanning the whole rest): a 16 KB line of blanks took a
// second under the fuzzer, a megabyte over an hour. Reading now stops at the 21st value.
TEST(ReadSettings, AVeryLongStepSequenceLineIsReadToTheCapacityOnly) {
  for (const std::string& tail : {std::string(1'000'000, ' '), [] {
                                    std::string values;
                                    for (int i = 0; i < 200'000; ++i) values += ",7";
                                    return values;
                                  }()}) {
    ScratchDirectory dir;
    ScratchDirectory::write("VSM.INI", "SEQ.ETAPAS,0,50,100" + tail + "\r\nMASS.CALIBRADOR,.1\r\n");
    TestContext t;
    t.keyboard.type("x");
    read_settings(t.ctx);
    ASSERT_EQ(t.state.step_count, 20);
    EXPECT_EQ(t.state.step_values[3], 100);
    EXPECT_EQ(t.state.step_values[20], tail[0] == ' ' ? 0 : 7);
    EXPECT_EQ(t.state.reference_mass, 0.1f);
    EXPECT_TRUE(t.keyboard.empty());  // the operator was told about the 20 values
  }
}

TEST(ReadSettings, TheDemoSettingsFileIsRead) {
  const std::string demo = std::string(VSM_SOURCE_DIR) + "/demo/VSM.INI";
  ScratchDirectory dir;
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
