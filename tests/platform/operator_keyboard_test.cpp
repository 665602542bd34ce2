/*
 * Checks that OperatorKeyboard hands on the answers of the keyboard it wraps and reports each to a
 * callback, together with the prompt row. The keystrokes are all scripted first and the waits then
 * take them in the same order, so a change to one side needs a change to the other.
 */
#include "platform/operator_keyboard.h"

#include <gtest/gtest.h>

#include "display/prompt_line.h"
#include "runcontrol/keyboard_helpers.h"
#include "support/test_context.h"

namespace {

struct Seen {
  std::string kind, prompt, text;
  bool operator==(const Seen&) const = default;
};

// The text must not be longer than 80 characters, or the unsigned subtraction wraps round.
std::string row30(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// The line reported is the answer as the program echoed it: Backspace applied, and
// nothing beyond column 80, where the PromptLine stops taking characters.
TEST(OperatorKeyboard, ReportsAnswersWithThePromptAsTheWaitBegan) {
  TestContext t;
  t.keyboard.type("\r");
  t.keyboard.type_key(std::string("\0H", 2));
  t.keyboard.type("ab\bc\r");
  t.keyboard.type(std::string(100, 'x') + "\r");
  t.keyboard.type("\r");
  std::vector<Seen> seen;
  OperatorKeyboard keyboard(
      t.keyboard, t.ctx.screen,
      [&](const auto& p, const auto& k) {
        seen.push_back({"key", p, k});
      },
      [&](const auto& p, const auto& l) {
        seen.push_back({"line", p, l});
      });
  // This context holds the wrapper in place of t.keyboard, so what input_line reads is reported
  // too.
  Context ctx{t.state, t.ports, t.ctx.screen, keyboard, t.clock};

  show_prompt(ctx.screen, "[Inic. 4/4] Inserir");
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "\r");
  show_prompt(ctx.screen, "Retirar");
  keyboard.wait_key(KeyWait::question);
  clear_prompt_line(ctx.screen);
  EXPECT_EQ(input_line(ctx, "Nome"), "ac");
  clear_prompt_line(ctx.screen);
  const std::string long_answer = input_line(ctx, "Nome");
  show_prompt(ctx.screen, "Perda");
  keyboard.wait_key(KeyWait::lost_periods);
  // The script is used up here; the look gives no key and adds nothing to seen.
  EXPECT_EQ(keyboard.look_key(), "");

  const std::vector<Seen> expected = {
      {"key", row30("[Inic. 4/4] Inserir"), "\r"},
      {"key", row30("Retirar"), std::string("\0H", 2)},
      {"line", row30("Nome? "), "ac"},
      {"line", row30("Nome? "), long_answer},
      {"key", row30("Perda"), "\r"},
  };
  EXPECT_EQ(seen, expected);
  // The prompt "Nome? " takes 6 of the 80 columns, which leaves 74 for the 100 characters typed.
  EXPECT_EQ(long_answer, std::string(74, 'x'));
}

}  // namespace
