#include "platform/progress_watch.h"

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
  progress_.prompt_shown(state_, prompt(), clock_.time_of_day_s(), false);
  publish(false);
}

void ProgressWatch::point_end() {
  progress_.point_done(state_, clock_.time_of_day_s());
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

void ProgressClock::pause_s(double seconds) {
  watch_.pause();
  inner_.pause_s(seconds);
}
