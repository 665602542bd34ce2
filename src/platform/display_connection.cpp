#include "platform/display_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

#include "platform/sdl_library.h"

namespace {
std::atomic<bool> g_lost{false};

// Xlib's handler types (XIOErrorHandler, XIOErrorExitHandler), over the Display pointer.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using IoErrorExitHandler = void (*)(void* display, void* data);
using SetIoErrorExitHandler = void (*)(void* display, IoErrorExitHandler, void* data);

// Called first on a lost connection: nothing printed.
int note_lost_connection(void*) {
  g_lost.store(true);
  return 0;
}
// Called instead of ending the process; Xlib then answers every further call on the
// connection without waiting on it.
void keep_running(void*, void*) {
  g_lost.store(true);
}
}  // namespace

void watch_display_connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl_library()->SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  // SDL brought Xlib in; its functions are taken from the copy already loaded (the exit
  // handler came with libX11 1.7).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  const auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto set_exit_handler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  if (set_handler != nullptr && set_exit_handler != nullptr) {
    set_handler(note_lost_connection);
    set_exit_handler(info.info.x11.display, keep_running, nullptr);
  }
  dlclose(xlib);  // SDL's reference keeps it loaded
}

bool display_connection_lost() {
  return g_lost.load();
}
