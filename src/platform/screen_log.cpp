/*
 * Writes the screen to the log ahead of the waits that expect an answer, then hands the wait to
 * the inner keyboard.
 */
#include "platform/screen_log.h"

#include <stdexcept>

#include "display/screen.h"
#include "platform/utf8_text.h"

std::string screen_log_entry(const Screen& screen) {
  std::string entry = "--- screen\n";
  for (int row = 1; row <= Screen::kRows; ++row) {
    entry += cp437_to_utf8(screen.row_text(row));
    entry += '\n';
  }
  return entry;
}

std::string ScreenLogKeyboard::wait_key(KeyWait why) {
  if (!failed_ && (is_question(why) || why == KeyWait::line_start)) {
    log_ << screen_log_entry(screen_);
    log_.flush();
    if (!log_) {
      // Set before the throw, so later waits, such as those while the run is ending, still reach
      // the inner keyboard.
      failed_ = true;
      throw std::runtime_error("writing the screen log " + log_name_ + " failed");
    }
  }
  return inner_.wait_key(why);
}
