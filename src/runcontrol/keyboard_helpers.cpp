#include "runcontrol/keyboard_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/context.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "numeric/numeric_value.h"
#include "runcontrol/upper_case.h"

namespace {
constexpr const char* kEnter = "\r";
constexpr char kBackspace = '\b';
constexpr char kDelete = '\x7f';
constexpr const char* kRedoMessage = "Redo from start";

// One byte of code page 437 that shows a glyph: not a control character.
bool is_printable_key(const std::string& key) {
  if (key.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(key[0]);
  return byte >= 0x20 && byte != kDelete;
}

// Reads the rest of a line whose first key was already taken, echoing it after the text
// the cursor follows. The line ends at column 80 of the PromptLine: further characters
// are not taken, so the screen never scrolls.
std::string edit_line(Context& ctx, std::string key) {
  Screen& screen = ctx.screen;
  const int row = screen.cursor_row();
  const int first_column = screen.cursor_column();
  std::string line;
  while (key != kEnter) {
    const int column = first_column + static_cast<int>(line.size());
    if (is_printable_key(key) && column <= Screen::kColumns) {
      line += key;
      screen.locate(row, column);
      screen.print(key);
    } else if (key.size() == 1 && key[0] == kBackspace && !line.empty()) {
      line.pop_back();
      screen.locate(row, column - 1);
      screen.print(" ");
      screen.locate(row, column - 1);
    }
    key = ctx.keyboard.wait_key(KeyWait::line_continue);
  }
  return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

void write_question(Context& ctx, std::string_view prompt) {
  ctx.screen.print(prompt);
  ctx.screen.print("? ");
}

// A number in one of the usual notations (is_decimal_number), blanks around it allowed;
// anything else, or a value beyond single precision, is not a number.
bool parse_number(std::string text, float& value) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (!is_decimal_number(text)) return false;
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == 'D' || c == 'd'; }, 'e');
  const bool signed_text = text[0] == '+' || text[0] == '-';
  float magnitude = 0;
  const char* begin = text.data() + (signed_text ? 1 : 0);
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(magnitude))
    return false;
  value = text[0] == '-' ? -magnitude : magnitude;
  return true;
}
}  // namespace

void wait_any_key(Context& ctx) {
  ctx.keyboard.wait_key(KeyWait::question);
}

std::string read_key(Context& ctx) {
  std::string key = upper_case(ctx.keyboard.wait_key(KeyWait::question));
  ctx.state.last_key = key;
  return key;
}

std::string read_choice(Context& ctx, std::string_view letters, char default_letter) {
  for (;;) {
    const std::string key = read_key(ctx);
    if (key == kEnter) {
      if (default_letter != 0) return std::string(1, default_letter);
    } else if (key.size() == 1 && key[0] != '\0' &&
               letters.find(key[0]) != std::string_view::npos) {
      return key;
    }
  }
}

std::string input_line(Context& ctx, std::string_view prompt) {
  write_question(ctx, prompt);
  return edit_line(ctx, ctx.keyboard.wait_key(KeyWait::line_start));
}

// A refused answer leaves "Redo from start" alone on the PromptLine; the operator's next
// key brings the question back and begins the new answer.
float input_number(Context& ctx, std::string_view prompt, std::string* typed) {
  std::string answer = input_line(ctx, prompt);
  float value = 0;
  while (!parse_number(answer, value)) {
    show_prompt(ctx.screen, kRedoMessage);
    std::string first_key = ctx.keyboard.wait_key(KeyWait::line_start);
    clear_prompt_line(ctx.screen);
    write_question(ctx, prompt);
    answer = edit_line(ctx, std::move(first_key));
  }
  if (typed) *typed = answer;
  return value;
}
