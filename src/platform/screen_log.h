#pragma once
// The screen log (--screen-log): whenever the program starts waiting for an answer (a key
// at a question, or the first key of a line), the 30 rows of the text grid as UTF-8, after
// a line "--- screen". Trailing blanks are kept, so every row is 80 characters. A log that
// can no longer be written (a full disk, a pipe whose reader went away) stops the run in
// order: the wait throws std::runtime_error naming the log, once; nothing more is logged.
#include <ostream>
#include <string>
#include <utility>

#include "core/keyboard.h"

class Screen;

// One entry of the log: "--- screen\n" and the 30 rows, each ended by "\n".
std::string screen_log_entry(const Screen& screen);

class ScreenLogKeyboard : public Keyboard {
 public:
  ScreenLogKeyboard(Keyboard& inner, const Screen& screen, std::ostream& log,
                    std::string log_name = "screen log")
      : inner_(inner), screen_(screen), log_(log), log_name_(std::move(log_name)) {}

  std::string wait_key(KeyWait why) override;
  std::string look_key() override { return inner_.look_key(); }
  bool key_waiting() override { return inner_.key_waiting(); }

 private:
  Keyboard& inner_;
  const Screen& screen_;
  std::ostream& log_;
  std::string log_name_;
  bool failed_ = false;
};
