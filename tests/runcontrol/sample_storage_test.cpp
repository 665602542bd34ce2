#include "runcontrol/sample_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/program_exit.h"
#include "cycle/collection_file.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
std::string prompt(TestContext& t) {
  const std::string text = t.ctx.screen.row_text(30);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct SaveSampleTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  SaveSampleTest() {
    t.state.sample_name = "FE3O4";
    t.state.sample_mass = 0.25f;
    t.state.collection_file_name = "COLECAO1.VSM";
    t.state.hysteresis_table.moment[1][0] = 1;
    t.state.hysteresis_table.field[1][1] = 500;
    t.state.hysteresis_table.moment[1][1] = 12.345f;
    // The clock gives month-day-year, so this must come out as 05/03/1996; a day and month that
    // differ make a missed swap visible.
    t.clock.date = "03-05-1996";
  }
};

TEST_F(SaveSampleTest, AppendsTheRecordWithTheDateAsDayMonthYear) {
  save_sample(t.ctx);
  // The second call shows that the file is extended, not replaced.
  save_sample(t.ctx);
  const std::string record = "\"AMO\",\"FE3O4\",.25,\"05/03/1996\"\r\n\"HIS\",500,0,12.35,0\r\n";
  EXPECT_EQ(ScratchDirectory::read("COLECAO1.VSM"), record + record);
  EXPECT_EQ(prompt(t), "Gravando amostra: FE3O4 no arquivo: COLECAO1.VSM");
  EXPECT_EQ(t.ctx.screen.row_text(3).substr(0, 8), "        ");  // row 3 is not touched
  EXPECT_TRUE(t.keyboard.waits.empty());
}

TEST_F(SaveSampleTest, AFailedWriteAsksForAnotherFileAndStoresTheSampleThere) {
  // PLAIN is an ordinary file, so no path below it can be opened.
  ScratchDirectory::write("PLAIN", "keep");
  t.state.collection_file_name = "PLAIN/X.VSM";
  t.keyboard.type("\r");  // the same name again
  EXPECT_THROW(save_sample(t.ctx), ProgramExit);
  EXPECT_EQ(prompt(t), "Erro (Path not found). Outro arquivo (<CR> repete)?");

  // CR tries the failing name once more; "segundo" is then put in upper case and given .VSM.
  t.keyboard.type("\rsegundo\r");
  save_sample(t.ctx);
  EXPECT_EQ(ScratchDirectory::read("PLAIN"), "keep");
  EXPECT_EQ(ScratchDirectory::read("SEGUNDO.VSM"), sample_record(t.state, "05/03/1996"));
  EXPECT_EQ(t.state.collection_file_name, "SEGUNDO.VSM");
  EXPECT_EQ(t.ctx.screen.row_text(3).substr(0, 27), "Colecao: SEGUNDO.VSM       ");
  EXPECT_EQ(prompt(t), "Gravando amostra: FE3O4 no arquivo: SEGUNDO.VSM");
}

// Keys run out (or a stop comes) at "Outro arquivo": the Sample goes to a rescue file of a
// new name first; an older rescue file is left as it was.
TEST_F(SaveSampleTest, AStopAtTheQuestionSavesTheSampleInANewRescueFile) {
  // This folder does not exist and no keys are scripted, so the run stops at the first question.
  t.state.collection_file_name = "MISSING/X.VSM";
  ScratchDirectory::write("VSMRESC1.VSM", "older");
  EXPECT_THROW(save_sample(t.ctx), ProgramExit);
  EXPECT_EQ(ScratchDirectory::read("VSMRESC1.VSM"), "older");
  EXPECT_EQ(ScratchDirectory::read("VSMRESC2.VSM"), sample_record(t.state, "05/03/1996"));
}

// A kill at the question (here a keyboard that never returns from the wait, and no
// handler runs): the Sample is already in a new rescue file, with its journal line.
struct Killed {};
class KilledAtAnyWait : public ScriptedKeyboard {
 public:
  std::string wait_key(KeyWait) override { throw Killed{}; }
};

TEST_F(SaveSampleTest, TheSampleIsInARescueFileBeforeTheQuestionIsAsked) {
  t.state.collection_file_name = "MISSING/X.VSM";
  KilledAtAnyWait keyboard;
  Context ctx{t.state, t.ports, t.test_screen.screen, keyboard, t.clock};
  EXPECT_THROW(save_sample(ctx), Killed);
  EXPECT_EQ(ScratchDirectory::read("VSMRESC1.VSM"), sample_record(t.state, "05/03/1996"));
  const std::string journal = ScratchDirectory::read("VSMRESC1.VSM.jsonl");
  EXPECT_NE(journal.find("\"VSMRESC1.VSM\""), std::string::npos) << journal;
  EXPECT_NE(journal.find("FE3O4"), std::string::npos) << journal;
}

// Stored under the name given at the question: the rescue file and its journal are gone.
TEST_F(SaveSampleTest, ASampleStoredAfterTheQuestionLeavesNoRescueCopy) {
  t.state.collection_file_name = "MISSING/X.VSM";
  t.keyboard.type("\rsegundo\r");
  save_sample(t.ctx);
  EXPECT_EQ(ScratchDirectory::read("SEGUNDO.VSM"), sample_record(t.state, "05/03/1996"));
  EXPECT_FALSE(std::filesystem::exists("VSMRESC1.VSM"));
  EXPECT_FALSE(std::filesystem::exists("VSMRESC1.VSM.jsonl"));
  EXPECT_EQ(t.state.sample_journal.collection_file, "SEGUNDO.VSM");
}

// Where the working folder takes no file (here it was removed), the home folder does.
TEST_F(SaveSampleTest, TheRescueFileGoesHomeWhenTheWorkingFolderFails) {
  const std::filesystem::path home = dir.path() / "home";
  std::filesystem::create_directory(home);
  std::filesystem::create_directory("gone");
  const char* old_home = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer from getenv.
  const std::string saved_home = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  std::filesystem::current_path("gone");
  // From here the process stands in a removed folder, where the relative X.VSM cannot be created;
  // the way back needs an absolute path.
  std::filesystem::remove(dir.path() / "gone");
  t.state.collection_file_name = "X.VSM";
  EXPECT_THROW(save_sample(t.ctx), ProgramExit);
  std::filesystem::current_path(dir.path());
  setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(ScratchDirectory::read((home / "VSMRESC1.VSM").string()),
            sample_record(t.state, "05/03/1996"));
}

TEST_F(SaveSampleTest, ADirectoryAsTheFileIsRefusedAndNothingIsLost) {
  std::filesystem::create_directory("DIR.VSM");
  t.state.collection_file_name = "DIR.VSM";
  // A name typed with its extension gets no second .VSM.
  t.keyboard.type("outro.vsm\r");
  save_sample(t.ctx);
  EXPECT_EQ(t.state.collection_file_name, "OUTRO.VSM");
  EXPECT_EQ(ScratchDirectory::read("OUTRO.VSM"), sample_record(t.state, "05/03/1996"));
  EXPECT_TRUE(std::filesystem::is_directory("DIR.VSM"));
}

TEST_F(SaveSampleTest, ALongNameIsCutToThePromptLine) {
  t.state.sample_name = std::string(60, 'N');
  save_sample(t.ctx);
  // 18 characters of text, 60 of name and 2 more fill the 80 columns. Only the prompt is cut; the
  // file gets the whole name.
  EXPECT_EQ(prompt(t), "Gravando amostra: " + std::string(60, 'N') + " n");
  const std::string start = "\"AMO\",\"" + std::string(60, 'N') + "\",.25,";
  EXPECT_EQ(ScratchDirectory::read("COLECAO1.VSM").substr(0, start.size()), start);
}
}  // namespace
