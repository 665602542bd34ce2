/*
 * Paints the program's framebuffer into an SDL window and turns SDL events into keys for the
 * queue. init_window_video has to succeed first, because each SDL call goes through the library it
 * looks up. The loop in run then waits for events, which handle turns into keys or a stop request,
 * and calls present when the screen's version has moved or the window asks for repainting. A
 * closed window or a lost display only requests the stop: the loop goes on until program_done is
 * set.
 */
#include "platform/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "core/printable_text.h"
#include "platform/display_connection.h"
#include "platform/pc_keys.h"
#include "platform/sdl_library.h"
#include "platform/stderr_silenced.h"
#include "platform/stop_request.h"
#include "platform/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(16);  // at most ~60 repaints a second
// Bounds the wait for an event, so a finished program, new progress or a changed screen is noticed
// within about 8 ms even when nobody types.
constexpr int kEventWaitMs = 8;
// The window opens at the largest whole scale that leaves this share of the desktop free.
constexpr double kDesktopShare = 0.9;

// Only ever reached once init_window_video has found the library.
const SdlLibrary& sdl() {
  return *sdl_library();
}

// Call it straight after the failing call: SDL keeps only the latest error text, which a later
// call may replace.
std::runtime_error sdl_failure(const std::string& what) {
  return std::runtime_error(what + ": " + sdl().SDL_GetError());
}

int initial_scale() {
  SDL_Rect usable{};
  if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  // The cast and the integer division both round down. A usable area of 2560 x 1400 gives 2304 /
  // 640 = 3 across and 1260 / 480 = 2 down, so the scale is 2.
  const int by_width = static_cast<int>(usable.w * kDesktopShare) / Screen::kWidth;
  const int by_height = static_cast<int>(usable.h * kDesktopShare) / Screen::kHeight;
  // A desktop of 640 x 480 gives 576 / 640 = 0, which the lower bound turns into 1.
  return std::max(1, std::min(by_width, by_height));
}

// The host handles SIGINT and SIGTERM itself (a stop request); SDL must not take them.
// Without a display server SDL falls back to drivers that show nothing; a window there
// would wait for keys nobody can type, so they count only when asked for by name.
bool init_video() {
  // Has to come before the video starts, since SDL installs its handlers while initialising.
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl().SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  bool initialised = false;
  {
    // The display's client libraries write their complaints straight to fd 2.
    const StderrSilenced silenced;
    initialised = sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!initialised) return false;
  const std::string driver = sdl().SDL_GetCurrentVideoDriver();
  const bool invisible = driver == "offscreen" || driver == "dummy";
  // Only the presence of the variable counts here, not its value.
  if (invisible && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Set after the shutdown, so that this is the text the callers read from SDL_GetError.
    sdl().SDL_SetError("no display to show a window on");
    return false;
  }
  return true;
}

}  // namespace

bool init_window_video(std::string& why_not) {
  why_not.clear();
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool have_x11 = x11 != nullptr && *x11 != '\0';
  const bool have_wayland = wayland != nullptr && *wayland != '\0';
  // An empty variable counts as unset. why_not stays empty here, which tells the caller that no
  // display was named.
  if (!have_x11 && !have_wayland) return false;
  // Checked before init_video, which reaches SDL through sdl() and would dereference the null
  // pointer.
  if (sdl_library() == nullptr) {
    why_not = "no window: libSDL2 (libsdl2-2.0-0) cannot be opened";
    return false;
  }
  if (init_video()) return true;
  // With both variables set, the message names only DISPLAY.
  const std::string named =
      have_x11 ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + wayland;
  why_not = "no window on " + printable_text(named) + ": " + printable_text(sdl().SDL_GetError());
  return false;
}

bool is_stop_key(SDL_Keycode key, Uint16 modifiers) {
  // KMOD_CTRL covers the left and the right key, and other modifiers are ignored: Ctrl-Shift-C
  // stops too.
  return key == SDLK_c && (modifiers & KMOD_CTRL) != 0;
}

std::optional<std::string> key_for_key_press(SDL_Keycode key, Uint16 modifiers) {
  using namespace pc_keys;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kEnter;
    case SDLK_BACKSPACE:
      return kBackspace;
    case SDLK_ESCAPE:
      return kEsc;
    case SDLK_TAB:
      return kTab;
    case SDLK_UP:
      return extended(kScanUp);
    case SDLK_DOWN:
      return extended(kScanDown);
    case SDLK_LEFT:
      return extended(kScanLeft);
    case SDLK_RIGHT:
      return extended(kScanRight);
    case SDLK_HOME:
      return extended(kScanHome);
    case SDLK_END:
      return extended(kScanEnd);
    case SDLK_PAGEUP:
      return extended(kScanPgUp);
    case SDLK_PAGEDOWN:
      return extended(kScanPgDn);
    case SDLK_INSERT:
      return extended(kScanIns);
    case SDLK_DELETE:
      return extended(kScanDel);
    case SDLK_F1:
    case SDLK_F2:
    case SDLK_F3:
    case SDLK_F4:
    case SDLK_F5:
    case SDLK_F6:
    case SDLK_F7:
    case SDLK_F8:
    case SDLK_F9:
    case SDLK_F10:
      // SDL numbers F1 to F10 consecutively, so SDLK_F3 gives 2 + 1 = 3.
      return function_key(static_cast<int>(key - SDLK_F1) + 1);
    default:
      break;
  }
  // With Num Lock on, the keypad types digits (text input); off, it moves.
  if ((modifiers & KMOD_NUM) != 0) return std::nullopt;
  switch (key) {
    case SDLK_KP_8:
      return extended(kScanUp);
    case SDLK_KP_2:
      return extended(kScanDown);
    case SDLK_KP_4:
      return extended(kScanLeft);
    case SDLK_KP_6:
      return extended(kScanRight);
    case SDLK_KP_7:
      return extended(kScanHome);
    case SDLK_KP_1:
      return extended(kScanEnd);
    case SDLK_KP_9:
      return extended(kScanPgUp);
    case SDLK_KP_3:
      return extended(kScanPgDn);
    case SDLK_KP_0:
      return extended(kScanIns);
    case SDLK_KP_PERIOD:
      return extended(kScanDel);
    default:
      return std::nullopt;
  }
}

std::vector<std::string> keys_for_text(const char* utf8) {
  std::vector<std::string> keys;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    // SDL hands over valid UTF-8.
    int length = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits, 0x1F for two bytes and 0x0F for three. For C3
    // A9 that is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t ch = length == 1 ? *p : *p & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
      // The terminating zero fails this test too, so a sequence cut off by the end of the text is
      // never read past it.
      if ((p[i] & 0xC0) != 0x80) {
        length = i;  // cut short: skip what was read
        // Zero is a control character, for which unicode_to_cp437 gives no byte, so nothing is
        // queued for the fragment.
        ch = 0;
        break;
      }
      ch = (ch << 6) | (p[i] & 0x3F);
    }
    p += length;
    if (const auto byte = unicode_to_cp437(ch)) keys.emplace_back(1, static_cast<char>(*byte));
  }
  return keys;
}

WindowFrontEnd::WindowFrontEnd(const Screen& screen, KeyQueue& keys, const ProgressTitle& progress)
    : screen_(screen), keys_(keys), progress_(progress), argb_(Screen::kWidth * Screen::kHeight) {
  if (sdl().SDL_WasInit(SDL_INIT_VIDEO) == 0 && !init_video())
    throw sdl_failure("cannot open the window");
  const int scale = initial_scale();
  window_ = sdl().SDL_CreateWindow("VSM", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   Screen::kWidth * scale, Screen::kHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) throw sdl_failure("cannot open the window");
  watch_display_connection(window_);
  // Below scale 1 no whole factor would fit the framebuffer.
  sdl().SDL_SetWindowMinimumSize(window_, Screen::kWidth, Screen::kHeight);
  renderer_ = sdl().SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) throw sdl_failure("cannot draw in the window");
  sdl().SDL_RenderSetLogicalSize(renderer_, Screen::kWidth, Screen::kHeight);
  sdl().SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  // The format matches the 32-bit words that present builds.
  texture_ = sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, Screen::kWidth, Screen::kHeight);
  if (texture_ == nullptr) throw sdl_failure("cannot draw in the window");
  sdl().SDL_StartTextInput();
}

WindowFrontEnd::~WindowFrontEnd() {
  if (display_lost()) return;  // nothing more can be asked of a display that is gone
  sdl().SDL_StopTextInput();
  // Released in reverse order of creation: the texture belongs to the renderer, and the renderer
  // draws in the window.
  if (texture_ != nullptr) sdl().SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) sdl().SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) sdl().SDL_DestroyWindow(window_);
  // SDL's video stays up until the process ends, right after: shutting it down unloads
  // the GL driver and leaves the driver's own last allocations to the leak checker of
  // sanitized builds.
}

void WindowFrontEnd::run(const std::atomic<bool>& program_done) {
  auto next_frame = Clock::now();
  while (!program_done.load()) {
    if (display_lost()) {
      // As a lost terminal: nobody can answer any more, so the run ends safely.
      request_stop();
      // Without the pause the loop would spin until the program has wound down.
      std::this_thread::sleep_for(std::chrono::milliseconds(kEventWaitMs));
      continue;
    }
    SDL_Event event;
    if (sdl().SDL_WaitEventTimeout(&event, kEventWaitMs) != 0) {
      // The queue is then drained, so a burst of events costs one repaint at most.
      handle(event);
      while (sdl().SDL_PollEvent(&event) != 0) handle(event);
    }
    if (std::string text; progress_.changed_since(progress_seen_, text))
      sdl().SDL_SetWindowTitle(window_, ("VSM - " + text).c_str());
    // Changes inside one interval merge: the version stays different from the shown one until the
    // next paint picks up the latest state.
    if (!closed_ && Clock::now() >= next_frame &&
        (needs_present_ || screen_.version() != shown_version_)) {
      present();
      next_frame = Clock::now() + kFrameInterval;
    }
  }
}

bool WindowFrontEnd::display_lost() const {
  return display_connection_lost();
}

void WindowFrontEnd::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      request_stop();
      closed_ = true;
      // Hidden, not destroyed: run still uses the window until the program is done.
      sdl().SDL_HideWindow(window_);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        request_stop();
        closed_ = true;
        sdl().SDL_HideWindow(window_);
      } else {
        needs_present_ = true;  // exposed, resized, restored: paint again
      }
      break;
    case SDL_TEXTINPUT:
      if (!closed_)
        for (auto& key : keys_for_text(event.text.text)) keys_.push(std::move(key));
      break;
    case SDL_KEYDOWN:
      // Tested before closed_, so Ctrl-C requests a stop even when other keys are dropped.
      if (is_stop_key(event.key.keysym.sym, event.key.keysym.mod)) {
        request_stop();
        break;
      }
      if (!closed_)
        if (auto key = key_for_key_press(event.key.keysym.sym, event.key.keysym.mod))
          keys_.push(std::move(*key));
      break;
    default:
      break;
  }
}

void WindowFrontEnd::present() {
  screen_.snapshot(snapshot_);
  // Taken from the snapshot, not from the screen: a change made after the copy still differs and
  // brings another paint.
  shown_version_ = snapshot_.version;
  needs_present_ = false;
  const auto& palette = Screen::palette();
  constexpr Uint32 kOpaque = 0xFF000000;
  std::transform(snapshot_.pixels.begin(), snapshot_.pixels.end(), argb_.begin(),
                 [&](std::uint8_t index) { return kOpaque | palette[index & 0x0F]; });
  sdl().SDL_UpdateTexture(texture_, nullptr, argb_.data(), Screen::kWidth * sizeof(Uint32));
  sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Blackens the whole target, including the bars that the scaled picture leaves uncovered.
  sdl().SDL_RenderClear(renderer_);
  sdl().SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  sdl().SDL_RenderPresent(renderer_);
}
