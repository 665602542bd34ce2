#include "platform/progress_watch.h"

#include <chrono>

#include "display/screen.h"
#include "platform/utf8_text.h"

ProgressWatch::ProgressWatch(const RunState& state, const Screen& screen, Clock& clock,
                             double time_factor, Publish publish)
    : state_(state),
      screen_(screen),
      clock_(clock),
      time_factor_(time_factor),
      publish_(std::move(publish)) {}

std::string ProgressWatch::prompt() const {
  return screen_.row_text(Screen::kRows);
}

void ProgressWatch::publish(bool point_end) {
  // Sample names are code page 437, titles and stderr UTF-8.
  publish_(cp437_to_utf8(progress_text(progress_.report(), time_factor_)), point_end);
}

void ProgressWatch::question(KeyWait why) {
  if (why == KeyWait::line_continue) return;
  progress_.prompt_shown(state_, prompt(), clock_.time_of_day_s(), true);
  publish(false);
}

void ProgressWatch::answered() {
  progress_.question_answered(clock_.time_of_day_s());
}

void ProgressWatch::pause() {
  // The pauses come every half second of the program's time, thousands of times a second
  // in fast time; a title needs no more than a few lines a second.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_pause_shown_ < kPauseShownEvery) return;
  last_pause_shown_ = now;
  progress_.prompt_shown(state_, prompt(), clock_.time_of_day_s(), false);
  publish(false);
}

void ProgressWatch::point_end() {
  const double now_s = clock_.time_of_day_s();
  progress_.prompt_shown(state_, prompt(), now_s, false);  // a cycle's first point
  progress_.point_done(state_, now_s);
  publish(true);
}

std::string ProgressKeyboard::wait_key(KeyWait why) {
  watch_.question(why);
  std::string key = inner_.wait_key(why);
  watch_.answered();
  return key;
}

std::string ProgressKeyboard::look_key() {
  std::string key = inner_.look_key();
  watch_.point_end();
  return key;
}
