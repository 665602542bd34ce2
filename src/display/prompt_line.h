#pragma once
// The PromptLine, text row 30: every question and message replaces the previous one.
#include <string_view>

class Screen;

// 80 blanks at row 30, cursor back to row 30, column 1.
void clear_prompt_line(Screen& screen);
// Clears the PromptLine and writes the text; the cursor stays right after it.
void show_prompt(Screen& screen, std::string_view text);
