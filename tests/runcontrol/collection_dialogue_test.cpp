/*
 * Drives configure_collection with scripted keys and checks the run state and screen it leaves.
 * The dialogue asks for a file name, then up to four one-key questions, so a full run of defaults
 * is a name, its Enter and four more. Where a test types too few keys, the dialogue ends in
 * ProgramExit and the question still waiting can be read from row 30.
 */
#include "runcontrol/collection_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
// The blanks that fill the row are cut off; on a blank row find_last_not_of gives npos, which plus
// 1 is 0, so the result is empty.
std::string prompt(TestContext& t) {
  const std::string text = t.ctx.screen.row_text(30);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ConfigureCollection, CollectionFileNames) {
  // A name without a dot is cut to 8 characters, path included, before .VSM is added:
  // "C:\VSM\FERRITAS" keeps "C:\VSM\F". A name with a dot stays whole.
  for (const auto& [answer, name] : std::vector<std::pair<std::string, std::string>>{
           {"dados", "DADOS.VSM"},
           {"amostras2024", "AMOSTRAS.VSM"},
           {"teste.dat", "TESTE.DAT"},
           {"a.b.c", "A.B.C"},
           {"c:\\vsm\\ferritas", "C:\\VSM\\F.VSM"},
           {"\r   \rno\"me\rdados", "DADOS.VSM"},  // empty and quoted answers asked again
       }) {
    TestContext t;
    t.keyboard.type(answer + "\r\r\r\r\r");
    configure_collection(t.ctx);
    EXPECT_EQ(t.state.collection_file_name, name) << answer;
    // No key left over means that each refused answer used up just its own Enter.
    EXPECT_TRUE(t.keyboard.empty()) << answer;
  }
}

// The Collection file is tried at once: one that cannot be written is told with the
// platform's reason, Enter tries it again, another name is taken; nothing is left behind.
// (A path through a plain file cannot be written by root either.)
TEST(ConfigureCollection, AFileThatCannotBeWrittenIsToldBeforeTheQuestionsGoOn) {
  ScratchDirectory dir;
  ScratchDirectory::write("PLAIN", "keep");
  {
    TestContext t;
    t.keyboard.type("plain/x.vsm\r");
    EXPECT_THROW(configure_collection(t.ctx), ProgramExit);  // the keys run out at the question
    EXPECT_EQ(prompt(t), "Erro (Path not found). Outro arquivo (<CR> repete)?");
  }
  TestContext t;
  // The lone Enter tries plain/x.vsm a second time, then "ok" replaces it and four Enters take the
  // defaults.
  t.keyboard.type("plain/x.vsm\r\rok\r\r\r\r\r");
  configure_collection(t.ctx);
  EXPECT_EQ(t.state.collection_file_name, "OK.VSM");
  EXPECT_EQ(t.ctx.screen.row_text(3).substr(0, 16), "Colecao: OK.VSM ");
  // Two failed tries of the same name leave a single note.
  EXPECT_EQ(
      t.state.exit_notes,
      std::vector<std::string>{"cannot write the Collection file PLAIN/X.VSM: Path not found"});
  EXPECT_FALSE(std::filesystem::exists("OK.VSM"));
  EXPECT_EQ(ScratchDirectory::read("PLAIN"), "keep");
  EXPECT_TRUE(t.ports.accesses.empty());
}

TEST(ConfigureCollection, RowThreeShowsTheFirst12Characters) {
  TestContext t;
  t.keyboard.type("colecao_longa.vsm\r\r\r\r\r");
  configure_collection(t.ctx);
  // Only the display is cut; the state keeps the full name.
  EXPECT_EQ(t.state.collection_file_name, "COLECAO_LONGA.VSM");
  EXPECT_EQ(t.ctx.screen.row_text(3).substr(0, 27), "Colecao: COLECAO_LONG      ");
}

TEST(ConfigureCollection, EnterGivesTheDefaults) {
  TestContext t;
  t.keyboard.type("x\r\r\r\r\r");
  configure_collection(t.ctx);
  EXPECT_EQ(t.state.cycle_kind, "A");
  EXPECT_EQ(t.state.cycle_order, "P");
  EXPECT_EQ(t.state.cycle_start, "Z");
  EXPECT_EQ(t.state.cycle_turn, "M");
}

TEST(ConfigureCollection, LowerCaseLettersAndIgnoredKeys) {
  TestContext t;
  t.keyboard.type("x\rqa");
  // The length is given because a plain literal would end at the zero byte.
  t.keyboard.type_key(std::string("\0H", 2));
  // "s", "m" and "z" answer questions 3 to 5; "x" and "9" are passed over.
  t.keyboard.type("sxm9z");
  configure_collection(t.ctx);
  EXPECT_EQ(t.state.cycle_kind, "A");
  EXPECT_EQ(t.state.cycle_order, "S");
  EXPECT_EQ(t.state.cycle_start, "M");
  EXPECT_EQ(t.state.cycle_turn, "Z");
}

TEST(ConfigureCollection, QuestionThreeOnlyForBothKinds) {
  TestContext t;
  // Set beforehand to show that skipping question 3 leaves the order untouched.
  t.state.cycle_order = "S";
  t.keyboard.type("x\rh");
  EXPECT_THROW(configure_collection(t.ctx), ProgramExit);
  EXPECT_EQ(prompt(t), "[Config. 4/5] Iniciar o ciclo em: H= Z)ero ou H= M)aximo? [Z]");

  t.keyboard.type("x\rh\r\r");
  configure_collection(t.ctx);
  EXPECT_EQ(t.state.cycle_kind, "H");
  EXPECT_EQ(t.state.cycle_order, "S");  // left from the earlier configuration
}

TEST(ConfigureCollection, QuestionTexts) {
  struct Step {
    std::string keys;
    std::string question;
  };
  // Grows with each step, so the last one types "x" and four Enters, passing questions 3 and 4
  // together.
  std::string typed;
  for (const auto& step : std::vector<Step>{
           {"", "[Config. 1/5] Nome da colecao (arquivo dos dados)?"},
           {"x\r", "[Config. 2/5] Executar ciclo de: R)emanescencia, H)isterese ou A)mbos? [A]"},
           {"\r", "[Config. 3/5] Executar ciclos: em P)aralelo ou em S)erie? [P]"},
           {"\r\r",
            "[Config. 5/5] Reverter/terminar o ciclo em: H= M)inimo/maximo ou M= Z)ero? [M]"},
       }) {
    TestContext d;
    typed += step.keys;
    d.keyboard.type(typed);
    EXPECT_THROW(configure_collection(d.ctx), ProgramExit);
    EXPECT_EQ(prompt(d), step.question);
  }
}
}  // namespace
