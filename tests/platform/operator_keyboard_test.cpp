#include "platform/operator_keyboard.h"

#include <gtest/gtest.h>

#include "display/prompt_line.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

namespace {

struct Seen {
  std::string kind, prompt, text;
  bool operator==(const Seen&) const = default;
};

std::string row30(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(OperatorKeyboard, ReportsAnswersWithThePromptAsTheWaitBegan) {
  TestScreen t;
  ScriptedKeyboard keys;
  keys.type("\r");
  keys.type_key(std::string("\0H", 2));
  keys.type("ab\bc\r");
  std::vector<Seen> seen;
  OperatorKeyboard keyboard(
      keys, t.screen,
      [&](const auto& p, const auto& k) {
        seen.push_back({"key", p, k});
      },
      [&](const auto& p, const auto& l) {
        seen.push_back({"line", p, l});
      });

  show_prompt(t.screen, "[Inic. 4/4] Inserir");
  EXPECT_EQ(keyboard.wait_key(KeyWait::question), "\r");
  show_prompt(t.screen, "Retirar");
  keyboard.wait_key(KeyWait::question);
  show_prompt(t.screen, "Nome? ");
  keyboard.wait_key(KeyWait::line_start);
  t.screen.print("a");  // the echo changes the row; the prompt stays as it was
  for (int i = 0; i < 4; ++i) keyboard.wait_key(KeyWait::line_continue);
  EXPECT_EQ(keyboard.look_key(), "");

  const std::vector<Seen> expected = {
      {"key", row30("[Inic. 4/4] Inserir"), "\r"},
      {"key", row30("Retirar"), std::string("\0H", 2)},
      {"line", row30("Nome? "), "ac"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
