#include "display/prompt_line.h"

#include <string>

#include "display/screen.h"

namespace {
constexpr int kPromptRow = Screen::kRows;
}  // namespace

void clear_prompt_line(Screen& screen) {
  screen.locate(kPromptRow, 1);
  screen.print(std::string(Screen::kColumns, ' '));
  screen.locate(kPromptRow, 1);
}

void show_prompt(Screen& screen, std::string_view text) {
  clear_prompt_line(screen);
  // A longer text is cut so it never runs past the line's end.
  screen.print(text.substr(0, Screen::kColumns));
}
