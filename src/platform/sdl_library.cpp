#include "platform/sdl_library.h"

#include <dlfcn.h>

#include <optional>

namespace {

// The soname of SDL 2 on every Linux that ships it (Debian's libsdl2-2.0-0).
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

std::optional<SdlLibrary> open_sdl() {
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  SdlLibrary sdl;
  bool complete = true;
#define VSM_SDL_LOAD(name)                                               \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, #name)); \
  complete = complete && sdl.name != nullptr;
  VSM_SDL_FUNCTIONS(VSM_SDL_LOAD)
  VSM_SDL_LOAD(SDL_GetWindowWMInfo)
#undef VSM_SDL_LOAD
  // The library stays loaded for the life of the process, as a linked one would.
  if (!complete) return std::nullopt;
  return sdl;
}

}  // namespace

const SdlLibrary* sdl_library() {
  static const std::optional<SdlLibrary> sdl = open_sdl();
  return sdl ? &*sdl : nullptr;
}
