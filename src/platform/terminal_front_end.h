#pragma once
// The screen in a text terminal (over SSH, for instance): the 80 x 30 text grid in the
// terminal's alternate screen with the graphs in braille dots, keys from the raw tty. The
// terminal is restored when the front-end goes, however the run ended.
#include <termios.h>

#include <array>
#include <chrono>
#include <string>

#include "display/screen.h"
#include "platform/front_end.h"
#include "platform/key_queue.h"
#include "platform/progress_title.h"
#include "platform/terminal_keys.h"

class TerminalFrontEnd : public FrontEnd {
 public:
  // Takes over the terminal on stdin/stdout; throws std::runtime_error when they are not
  // a terminal. The terminal's title shows the run's progress, and its own title is back
  // when the front-end goes.
  TerminalFrontEnd(const Screen& screen, KeyQueue& keys, const ProgressTitle& progress);
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void run(const std::atomic<bool>& program_done) override;

 private:
  void read_keys();
  void redraw();
  void write_out(const std::string& bytes);

  const Screen& screen_;
  KeyQueue& keys_;
  const ProgressTitle& progress_;
  std::uint64_t progress_seen_ = 0;
  TerminalKeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_{};  // when the last bytes came
  termios saved_{};
  Screen::Snapshot snapshot_;
  std::array<std::string, Screen::kRows> shown_rows_;  // as last written to the terminal
  int shown_width_ = 0, shown_height_ = 0;
  bool too_small_shown_ = false;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  int shown_cursor_row_ = 0, shown_cursor_column_ = 0;
};
