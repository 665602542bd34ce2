#pragma once
// libSDL2, opened when a window is first asked for instead of at start-up: the library and
// the fifty it brings (X11, Wayland, sound, D-Bus) cost a headless or terminal run most of
// its start. The program calls SDL only through these pointers; SDL's headers give their
// types.
#include <SDL.h>

// Every SDL function the window uses but one (below).
#define VSM_SDL_FUNCTIONS(X)    \
  X(SDL_CreateRenderer)         \
  X(SDL_CreateTexture)          \
  X(SDL_CreateWindow)           \
  X(SDL_DestroyRenderer)        \
  X(SDL_DestroyTexture)         \
  X(SDL_DestroyWindow)          \
  X(SDL_GetCurrentVideoDriver)  \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError)               \
  X(SDL_HideWindow)             \
  X(SDL_InitSubSystem)          \
  X(SDL_LogSetOutputFunction)   \
  X(SDL_PollEvent)              \
  X(SDL_QuitSubSystem)          \
  X(SDL_RenderClear)            \
  X(SDL_RenderCopy)             \
  X(SDL_RenderPresent)          \
  X(SDL_RenderSetIntegerScale)  \
  X(SDL_RenderSetLogicalSize)   \
  X(SDL_SetError)               \
  X(SDL_SetHint)                \
  X(SDL_SetRenderDrawColor)     \
  X(SDL_SetWindowMinimumSize)   \
  X(SDL_SetWindowTitle)         \
  X(SDL_StartTextInput)         \
  X(SDL_StopTextInput)          \
  X(SDL_UpdateTexture)          \
  X(SDL_WaitEventTimeout)       \
  X(SDL_WasInit)

// SDL_syswm.h's, declared here as it is there: that header brings the windowing system's
// own, whose names (Screen, Font) clash with the program's.
typedef struct SDL_SysWMinfo SDL_SysWMinfo;

struct SdlLibrary {
#define VSM_SDL_POINTER(name) decltype(&::name) name = nullptr;
  VSM_SDL_FUNCTIONS(VSM_SDL_POINTER)
#undef VSM_SDL_POINTER
  SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};

// The library, opened on the first call (from any thread; once); null when libSDL2 or one
// of its functions cannot be found, and no window can be shown.
const SdlLibrary* sdl_library();
