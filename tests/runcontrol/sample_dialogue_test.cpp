/*
 * Runs enter_sample on scripted keys and checks the RunState and the screen rows it leaves. The
 * keys are queued before the call; when they run out at a question, ProgramExit comes out, and
 * several tests use that to stop there and read the prompt. Loops build a new TestContext per case
 * so no answer carries over, while holder records stay in the scratch directory for the whole
 * test.
 */
#include "runcontrol/sample_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "holder_records.h"
#include "scratch_directory.h"
#include "support/test_context.h"

namespace {
// The length is given because a plain C string would end at the leading zero byte and come out
// empty.
const std::string kUpArrow = std::string("\0P", 2);

std::string row(TestContext& t, int r) {
  return t.ctx.screen.row_text(r).substr(0, 27);
}
std::string prompt(TestContext& t) {
  const std::string text = t.ctx.screen.row_text(30);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct SampleDialogueTest : ::testing::Test {
  ScratchDirectory dir;
  TestContext t;
  SampleDialogueTest() { t.state.holder_file_name = "PORTAS.VSM"; }
};

TEST_F(SampleDialogueTest, WithoutHolderNameMassAndStart) {
  // The holder question takes a single key without CR, so "0.25" here is holder 0 and then the
  // mass .25.
  t.keyboard.type("fe3o4 b\r0.25\r\r");
  enter_sample(t.ctx);
  EXPECT_EQ(t.state.sample_name, "FE3O4 B");
  EXPECT_EQ(t.state.holder_number, 0);
  EXPECT_EQ(t.state.sample_mass, 0.25f);
  EXPECT_EQ(t.state.aborted, 0);
  EXPECT_EQ(t.state.pass_number, 1);
  EXPECT_EQ(row(t, 4), "Amostra: FE3O4 B           ");
  EXPECT_EQ(row(t, 5), "Massa [g]:  0.25           ");
  EXPECT_EQ(row(t, 7), "Porta-amostra: 0           ");
  EXPECT_EQ(prompt(t),
            "[Medid. 4/4] Inserir amostra e <CR>. Opcao: A)bortar (agora ou durante o ciclo).");
}

// No holder file exists here: any attempt to load one would end the dialogue with an error.
TEST_F(SampleDialogueTest, KeysOtherThanDigitsGiveHolderZeroAndThePlainMassQuestion) {
  for (const std::string& key : {std::string("\r"), std::string("x"), kUpArrow, std::string("0")}) {
    TestContext d;
    d.state.holder_number = 5;
    d.state.holder_file_name = "PORTAS.VSM";
    d.keyboard.type("a\r");
    d.keyboard.type_key(key);
    EXPECT_THROW(enter_sample(d.ctx), ProgramExit);  // the keys end at the mass question
    EXPECT_EQ(d.state.holder_number, 0);
    EXPECT_EQ(prompt(d), "[Medid. 3/4] Massa da amostra [g]?");
  }
}

TEST_F(SampleDialogueTest, AbortAtTheLastQuestion) {
  for (const std::string key : {"a", "A"}) {
    TestContext d;
    d.keyboard.type("\r0\r1\r" + key);
    enter_sample(d.ctx);
    EXPECT_EQ(d.state.aborted, 1);
    // An aborted dialogue leaves 2 here, a completed one 1.
    EXPECT_EQ(d.state.pass_number, 2);
    EXPECT_EQ(d.state.sample_name, "");
    EXPECT_EQ(row(d, 4), "Amostra:                   ");
  }
}

TEST_F(SampleDialogueTest, ANameWithAQuotationMarkIsAskedAgain) {
  // The stored record puts the name between quotation marks, so one inside it would break the
  // field.
  t.keyboard.type("a\"b\rab\r0\r1\r\r");
  enter_sample(t.ctx);
  EXPECT_EQ(t.state.sample_name, "AB");
}

TEST_F(SampleDialogueTest, AFittingHolderAsksForTheTotalMassAndSubtractsTheHolder) {
  append_holder("PORTAS.VSM", "PORTA 3", 0.5f, 3);
  t.state.step_count = 3;
  t.keyboard.type("x\r3");
  EXPECT_THROW(enter_sample(t.ctx), ProgramExit);
  EXPECT_EQ(prompt(t), "[Medid. 3/4] Massa [g]: amostra + porta-amost.+ tampa + PVC(6cm*6cm)?");

  // The first call used up its keys, so the dialogue is answered again from the name on: 1.25 in
  // total less the holder's 0.5 leaves 0.75.
  t.keyboard.type(
      "x\r3"
      "1.25\r\r");
  enter_sample(t.ctx);
  EXPECT_EQ(t.state.holder_number, 3);
  EXPECT_EQ(t.state.holder_mass, 0.5f);
  EXPECT_EQ(t.state.sample_mass, 0.75f);
  EXPECT_EQ(row(t, 7), "Porta-amostra: 3           ");
  EXPECT_EQ(row(t, 5), "Massa [g]:  0.75           ");
}

TEST_F(SampleDialogueTest, AHolderOfAnotherStepSequenceIsRefused) {
  append_holder("PORTAS.VSM", "PORTA 3", 0.5f, 3);
  // One step fewer and one more than the holder's 3. The 1.25 typed later then counts as the
  // sample alone, with no 0.5 taken off.
  for (const float steps : {2.0f, 4.0f}) {
    TestContext d;
    d.state.holder_file_name = "PORTAS.VSM";
    d.state.step_count = steps;
    d.keyboard.type("x\r3");
    EXPECT_THROW(enter_sample(d.ctx), ProgramExit);
    EXPECT_EQ(prompt(d),
              "[Medid. 3/4] N.o de etapas/nome do porta-amostra ruim. Massa da amostra?");

    d.keyboard.type(
        "x\r3"
        "1.25\r\r");
    enter_sample(d.ctx);
    EXPECT_EQ(d.state.holder_number, 0);
    EXPECT_EQ(d.state.sample_mass, 1.25f);
    EXPECT_EQ(row(d, 7), "Porta-amostra: 3           ");  // not rewritten on this path
  }
}

TEST_F(SampleDialogueTest, HoldersWithoutAMatchingSampleOrTooManyValuesAreRefused) {
  append_holder("PORTAS.VSM", "PORTA 1", 0.5f, 3);
  append_holder("PORTAS.VSM", "PORTA 4", 0.5f, 20);
  append_holder("PORTAS.VSM", "PORTA 4", 0.5f, 20);
  for (const std::string holder : {"2", "4"}) {
    TestContext d;
    d.state.holder_file_name = "PORTAS.VSM";
    // The step count equals that of a stored record in both cases, so it cannot cause the refusal:
    // no PORTA 2 exists, and the two PORTA 4 records add up to 40 values.
    d.state.step_count = holder == "2" ? 3 : 20;
    d.keyboard.type("x\r" + holder + "1\r\r");
    enter_sample(d.ctx);
    EXPECT_EQ(d.state.holder_number, 0) << holder;
    EXPECT_EQ(d.state.sample_mass, 1) << holder;
  }
}

TEST_F(SampleDialogueTest, AMissingHolderFileEndsTheRun) {
  // Key 3 sends the dialogue to PORTAS.VSM, which this test does not create.
  t.keyboard.type("x\r3");
  EXPECT_THROW(enter_sample(t.ctx), FileError);
}
}  // namespace
