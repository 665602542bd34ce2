#include "platform/terminal_front_end.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "platform/stop_request.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_render.h"

namespace {

using Clock = std::chrono::steady_clock;
// At most ~20 redraws a second: enough to follow a loop being drawn, light over SSH.
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
constexpr int kInputPollMs = 25;
// How long the rest of an escape sequence may take before a lone ESC counts as Esc. Over a
// slow link a sequence may come in pieces; taken too early, the "A" of an Up arrow would
// be the operator's abort.
constexpr auto kEscapeWait = std::chrono::milliseconds(150);

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(const Screen& screen, KeyQueue& keys,
                                   const ProgressTitle& progress)
    : screen_(screen), keys_(keys), progress_(progress) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
    throw std::runtime_error("the terminal display needs a terminal on stdin and stdout");
  if (tcgetattr(STDIN_FILENO, &saved_) != 0)
    throw std::runtime_error("cannot read the terminal's settings");
  termios raw = saved_;
  // Keys one by one without echo or line editing; Ctrl-C and Ctrl-\ still signal (Ctrl-C
  // requests a stop), Ctrl-Z is an ordinary key so the terminal is never left raw.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | ISTRIP | BRKINT));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0)
    throw std::runtime_error("cannot put the terminal in raw mode");
  write_out(kEnterAlternateScreen);
}

TerminalFrontEnd::~TerminalFrontEnd() {
  write_out(kLeaveAlternateScreen);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

void TerminalFrontEnd::run(const std::atomic<bool>& program_done) {
  auto next_redraw = Clock::now();
  while (!program_done.load()) {
    read_keys();
    if (Clock::now() >= next_redraw) {
      redraw();
      if (std::string text; progress_.changed_since(progress_seen_, text))
        write_out("\x1b]2;VSM - " + text + "\x07");
      next_redraw = Clock::now() + kRedrawInterval;
    }
  }
  redraw();
}

void TerminalFrontEnd::read_keys() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&in, 1, kInputPollMs);
  if (ready <= 0) {
    if (ready == 0 && decoder_.pending() && Clock::now() - last_input_ >= kEscapeWait)
      for (auto& key : decoder_.flush()) keys_.push(std::move(key));
    return;
  }
  last_input_ = Clock::now();
  char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    for (auto& key : decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n))))
      keys_.push(std::move(key));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone: nobody can answer any more, so the run ends safely.
    request_stop();
  }
}

void TerminalFrontEnd::redraw() {
  winsize size{};
  int width = Screen::kColumns, height = Screen::kRows;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    width = size.ws_col;
    height = size.ws_row;
  }
  std::string out;
  const bool resized = width != shown_width_ || height != shown_height_;
  if (resized) {
    out += "\x1b[0m\x1b[2J";
    shown_rows_.fill({});
    too_small_shown_ = false;
    shown_width_ = width;
    shown_height_ = height;
  }
  if (width < Screen::kColumns || height < Screen::kRows) {
    if (!too_small_shown_) {
      out += "\x1b[?25l" + move_to(1, 1) +
             "The screen needs 80 x 30 characters; this terminal has " + std::to_string(width) +
             " x " + std::to_string(height) + ".";
      too_small_shown_ = true;
    }
    write_out(out);
    return;
  }
  const int cursor_row = screen_.cursor_row(), cursor_column = screen_.cursor_column();
  if (!resized && screen_.version() == shown_version_ && cursor_row == shown_cursor_row_ &&
      cursor_column == shown_cursor_column_)
    return;
  screen_.snapshot(snapshot_);
  shown_version_ = snapshot_.version;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string text = render_terminal_row(snapshot_, row);
    if (text == shown_rows_[row - 1]) continue;
    out += move_to(row, 1) + text;
    shown_rows_[row - 1] = std::move(text);
  }
  shown_cursor_row_ = cursor_row;
  shown_cursor_column_ = cursor_column;
  out += move_to(cursor_row, std::min(cursor_column, Screen::kColumns)) + "\x1b[?25h";
  write_out(out);
}

void TerminalFrontEnd::write_out(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; read_keys notices
    }
  }
}
