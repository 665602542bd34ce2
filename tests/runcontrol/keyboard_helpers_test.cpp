/*
 * Checks the helpers through which the dialogues read the keyboard: a single key, a choice among
 * letters, a line of text and a number. Each test types its keys in advance on the scripted
 * keyboard, calls one helper, and compares the result with what is left on screen row 30, the
 * prompt line. The helpers build on each other's rules: a number is an input line that is asked
 * again until it can be read. When the typed keys run out, the next wait throws ProgramExit, which
 * some tests use to stop in the middle of a question.
 */
#include "runcontrol/keyboard_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_exit.h"
#include "display/prompt_line.h"
#include "support/test_context.h"

namespace {
// The length is given because the key begins with a null character; without it the string would be
// empty.
const std::string kUpArrow = std::string("\0H", 2);

std::string prompt_row(TestContext& t) {
  return t.ctx.screen.row_text(30);
}
// The text must not exceed 80 characters: the subtraction is unsigned and would wrap to a huge
// length.
std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(WaitAnyKey, TakesAnyKeyAsAQuestionWait) {
  TestContext t;
  t.keyboard.type_key(kUpArrow);
  wait_any_key(t.ctx);
  EXPECT_TRUE(t.keyboard.empty());
  EXPECT_EQ(t.keyboard.waits, std::vector<KeyWait>{KeyWait::question});
}

// The byte 0x87 lies outside a to z and must come back unchanged, as must the two-character arrow
// key.
TEST(ReadKey, UpperCasesOnlyAToZAndKeepsTheKey) {
  TestContext t;
  for (const auto& [typed, expected] : std::vector<std::pair<std::string, std::string>>{
           {"f", "F"}, {"Z", "Z"}, {"1", "1"}, {"\x87", "\x87"}, {kUpArrow, kUpArrow}}) {
    t.keyboard.type_key(typed);
    EXPECT_EQ(read_key(t.ctx), expected);
    EXPECT_EQ(t.state.last_key, expected);
  }
}

TEST(ReadChoice, IgnoresOtherKeysAndGivesTheDefaultForEnter) {
  TestContext t;
  show_prompt(t.ctx.screen, "Pergunta? [B]");
  // The arrow, x and 7 are passed over, and Enter then gives the default B. Below, a lower-case a
  // answers as A.
  t.keyboard.type_key(kUpArrow);
  t.keyboard.type("x7\r");
  EXPECT_EQ(read_choice(t.ctx, "AB", 'B'), "B");
  EXPECT_EQ(prompt_row(t), padded("Pergunta? [B]"));  // never redrawn, nothing echoed

  t.keyboard.type("qa");
  EXPECT_EQ(read_choice(t.ctx, "AB", 'B'), "A");
}

// A default of 0 means that there is none, so both Enters are skipped and b answers.
TEST(ReadChoice, WithoutDefaultEnterIsIgnored) {
  TestContext t;
  t.keyboard.type("\r\rb");
  EXPECT_EQ(read_choice(t.ctx, "AB", 0), "B");
  EXPECT_TRUE(t.keyboard.empty());
}

// After "  ab" the arrow and the 0x01 are ignored, x is added, and two backspaces remove x and b.
// With "c d" the line is "  ac d"; the answer loses the leading blanks, the screen does not.
TEST(InputLine, EchoesAfterThePromptWithBackspaceEditing) {
  TestContext t;
  clear_prompt_line(t.ctx.screen);
  t.keyboard.type("  ab");
  t.keyboard.type_key(kUpArrow);  // ignored in a line
  t.keyboard.type("\x01x\b\bc d\r");
  EXPECT_EQ(input_line(t.ctx, "Nome"), "ac d");
  EXPECT_EQ(prompt_row(t), padded("Nome?   ac d"));  // the typed blanks stay on screen
  EXPECT_EQ(t.ctx.screen.cursor_row(), 30);
  ASSERT_GE(t.keyboard.waits.size(), 2u);
  // Only the first wait of a line counts as its start, which lets a keyboard tell a new question
  // from the keys that follow.
  EXPECT_EQ(t.keyboard.waits.front(), KeyWait::line_start);
  EXPECT_EQ(t.keyboard.waits.back(), KeyWait::line_continue);
}

// Backspace may remove typed characters only, so the two here do nothing.
TEST(InputLine, BackspaceOnAnEmptyLineDoesNotTouchThePrompt) {
  TestContext t;
  clear_prompt_line(t.ctx.screen);
  t.keyboard.type("\b\bok\r");
  EXPECT_EQ(input_line(t.ctx, "P"), "ok");
  EXPECT_EQ(prompt_row(t), padded("P? ok"));
}

TEST(InputLine, StopsTakingCharactersAtColumn80) {
  TestContext t;
  clear_prompt_line(t.ctx.screen);
  const std::string prompt(70, 'p');  // "? " ends at column 72; the answer has 8 columns
  // 0 to 7 fill columns 73 to 80, and 8 and 9 are dropped. The backspace then removes the 7, not a
  // dropped character, and the last 9 takes its place.
  t.keyboard.type("0123456789\b9\r");
  EXPECT_EQ(input_line(t.ctx, prompt), "01234569");
  EXPECT_EQ(prompt_row(t), prompt + "? 01234569");
}

// D is taken as an exponent letter like E, so 1D2 is 100.
TEST(InputNumber, AcceptsTheUsualNotations) {
  for (const auto& [typed, expected] :
       std::vector<std::pair<std::string, float>>{{"1.5", 1.5f},
                                                  {"-.25", -0.25f},
                                                  {"+2e3", 2000.0f},
                                                  {"1D2", 100.0f},
                                                  {"  3.  ", 3.0f},
                                                  {"0", 0.0f},
                                                  {"1.5E-2", 0.015f}}) {
    TestContext t;
    clear_prompt_line(t.ctx.screen);
    t.keyboard.type(typed + "\r");
    EXPECT_EQ(input_number(t.ctx, "Massa"), expected) << typed;
    EXPECT_TRUE(t.keyboard.empty()) << typed;
  }
}

// Each refused line is followed by 7, which must be taken as a fresh answer. Enter alone is
// refused too, and so is 1e99, which is beyond a float.
TEST(InputNumber, RefusesOtherAnswersWithRedoFromStart) {
  for (const std::string refused :
       {"abc", "1,5", "", "1.2.3", "inf", "nan", "0x10", "1e99", "e5", "- 1", "2 3"}) {
    TestContext t;
    clear_prompt_line(t.ctx.screen);
    t.keyboard.type(refused + "\r7\r");
    std::string taken;
    EXPECT_EQ(input_number(t.ctx, "Massa", &taken), 7.0f) << refused;
    EXPECT_EQ(taken, "7") << refused;                         // the line taken, not the one refused
    EXPECT_EQ(prompt_row(t), padded("Massa? 7")) << refused;  // the question is back
  }
}

TEST(InputNumber, ShowsRedoFromStartUntilTheNextKey) {
  TestContext t;
  clear_prompt_line(t.ctx.screen);
  t.keyboard.type("x\r");
  // No key follows the refused line, so the next wait throws and leaves the message on screen to
  // be checked.
  EXPECT_THROW(input_number(t.ctx, "Massa"), ProgramExit);
  EXPECT_EQ(prompt_row(t), padded("Redo from start"));
}
}  // namespace
