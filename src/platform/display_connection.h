#pragma once
// The window's connection to its X server. Xlib's own answer to a lost connection is to
// print its lines and end the process, which would leave the run without its orderly end;
// with the watch set, the loss is only noted, and the front-end turns it into a stop from
// outside, as a lost terminal is.
#include <SDL.h>

// Sets the watch on the window's display when it is an X11 one (nothing for others).
void watch_display_connection(SDL_Window* window);
// The watched connection was lost: nothing more may be asked of the display.
bool display_connection_lost();
