#include "display/prompt_line.h"

#include <array>
#include <string_view>

#include "display/screen.h"

namespace {
constexpr int kPromptRow = Screen::kRows;
// A blank row without an allocation: the guardian clears the line after its fork too.
constexpr std::array<char, Screen::kColumns> kBlankRow = [] {
  std::array<char, Screen::kColumns> row{};
  row.fill(' ');
  return row;
}();
}  // namespace

void clear_prompt_line(Screen& screen) {
  screen.locate(kPromptRow, 1);
  screen.print(std::string_view(kBlankRow.data(), kBlankRow.size()));
  screen.locate(kPromptRow, 1);
}

void show_prompt(Screen& screen, std::string_view text) {
  clear_prompt_line(screen);
  // A longer text is cut so it never runs past the line's end.
  screen.print(text.substr(0, Screen::kColumns));
}
