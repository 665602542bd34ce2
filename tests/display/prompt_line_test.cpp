/*
 * Checks that prompts stay within row 30 and replace each other completely. The fixture writes a
 * marker on row 29 before each test; had the screen scrolled, that text would have moved. The
 * tests then show prompts of 80, 9 and 85 characters and read both rows back.
 */
#include "display/prompt_line.h"

#include <gtest/gtest.h>

#include <string>

#include "display/screen.h"
#include "support/test_screen.h"

namespace {

// Fills up to 80 characters, because row_text returns the whole row including its blanks.
std::string padded(std::string text) {
  text.resize(Screen::kColumns, ' ');
  return text;
}

class PromptLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.locate(29, 1);
    screen.print("row 29 stays");
  }
  TestScreen t;
  // Must be declared after t, since members are initialised in declaration order.
  Screen& screen = t.screen;
};

TEST_F(PromptLineTest, AFullWidthPromptFillsTheLineWithoutScrolling) {
  const std::string text =
      "Calibrando H aplicado [OK]. Calibrando M medido [OK]. Retirar calibrador e <CR>.";
  ASSERT_EQ(text.size(), 80u);
  show_prompt(screen, text);
  EXPECT_EQ(screen.row_text(30), text);
  EXPECT_EQ(screen.row_text(29), padded("row 29 stays"));
  EXPECT_EQ(screen.cursor_row(), 30);
  screen.print("? ");  // what an answer would echo goes nowhere
  EXPECT_EQ(screen.row_text(30), text);
  EXPECT_EQ(screen.row_text(29), padded("row 29 stays"));
}

TEST_F(PromptLineTest, AShorterPromptLeavesNoTraceAndKeepsTheCursorAfterIt) {
  show_prompt(screen, "Nome da colecao (ate 8 caracteres, sem extensao) e diretorio completo");
  show_prompt(screen, "Massa [g]");
  EXPECT_EQ(screen.row_text(30), padded("Massa [g]"));
  EXPECT_EQ(screen.cursor_row(), 30);
  // The prompt has 9 characters, so the cursor waits in column 10.
  EXPECT_EQ(screen.cursor_column(), 10);

  show_prompt(screen, std::string(85, 'x'));
  EXPECT_EQ(screen.row_text(30), std::string(80, 'x'));
  EXPECT_EQ(screen.row_text(29), padded("row 29 stays"));

  clear_prompt_line(screen);
  EXPECT_EQ(screen.row_text(30), padded(""));
  EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
