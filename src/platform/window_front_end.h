#pragma once
// The screen in an SDL2 window: the 640 x 480 framebuffer scaled by whole factors to the
// window and letterboxed, keys from SDL's text input and key events. Closing the window
// requests a stop; the window then disappears while the program zeroes the DACs.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "display/screen.h"
#include "platform/front_end.h"
#include "platform/key_queue.h"
#include "platform/progress_title.h"

// SDL's video must be initialised on the main thread; true when it could be (a display
// answered). Leaves it initialised for the window. What SDL and the libraries below it
// would print meanwhile is kept off stderr; why_not gets, when a display was named but no
// window can be opened on it, the one line that says why (empty when none was named).
bool init_window_video(std::string& why_not);

// Ctrl-C, which stops the run as it does in the terminal.
bool is_stop_key(SDL_Keycode key, Uint16 modifiers);
// The program's key for a key press that gives no text: Enter, Backspace, Esc, Tab and the
// extended keys (the keypad's when Num Lock is off); none for other keys.
std::optional<std::string> key_for_key_press(SDL_Keycode key, Uint16 modifiers);
// The program's keys for a piece of typed UTF-8 text (characters code page 437 lacks are
// dropped).
std::vector<std::string> keys_for_text(const char* utf8);

class WindowFrontEnd : public FrontEnd {
 public:
  // Throws std::runtime_error when the window cannot be opened. The window's title shows
  // the run's progress.
  WindowFrontEnd(const Screen& screen, KeyQueue& keys, const ProgressTitle& progress);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void run(const std::atomic<bool>& program_done) override;
  // The connection to the display was lost while the run went: a stop from outside.
  bool display_lost() const;

 private:
  void handle(const SDL_Event& event);
  void present();

  const Screen& screen_;
  KeyQueue& keys_;
  const ProgressTitle& progress_;
  std::uint64_t progress_seen_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Screen::Snapshot snapshot_;
  std::vector<Uint32> argb_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  bool needs_present_ = true;
  bool closed_ = false;
};
