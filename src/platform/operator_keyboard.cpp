/*
 * Passes each wait on to the inner keyboard and reports answers through two callbacks. A question
 * is reported with its key at once; for a line, the prompt and the echo's first column are stored
 * at line_start and kept over the following waits until Enter.
 */
#include "platform/operator_keyboard.h"

#include "display/screen.h"
#include "platform/pc_keys.h"

namespace {
// The echoed answer: row 30 from the column where the line began, without trailing blanks.
std::string echoed_line(const Screen& screen, int from_column) {
  std::string row =
      screen.row_text(Screen::kRows).substr(static_cast<std::size_t>(from_column - 1));
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0: the whole row is erased
  // and the answer is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}
}  // namespace

OperatorKeyboard::OperatorKeyboard(Keyboard& inner, const Screen& screen, KeyTaken key_taken,
                                   LineEntered line_entered)
    : inner_(inner),
      screen_(screen),
      key_taken_(std::move(key_taken)),
      line_entered_(std::move(line_entered)) {}

std::string OperatorKeyboard::wait_key(KeyWait why) {
  if (is_question(why)) {
    const std::string prompt = screen_.row_text(Screen::kRows);
    std::string key = inner_.wait_key(why);
    key_taken_(prompt, key);
    return key;
  }
  if (why == KeyWait::line_start) {
    line_prompt_ = screen_.row_text(Screen::kRows);
    line_column_ = screen_.cursor_column();
  }
  std::string key = inner_.wait_key(why);
  // The row is read before Enter is returned, while the program has not yet acted on it.
  if (key == pc_keys::kEnter) line_entered_(line_prompt_, echoed_line(screen_, line_column_));
  return key;
}
