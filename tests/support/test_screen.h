#pragma once
// The Screen with the program's real console font, for tests that read rows or pixels.
#include "display/font.h"
#include "display/screen.h"

const Font& test_font();

struct TestScreen {
  Screen screen{test_font()};
  TestScreen() { screen.enter_graphics_mode(); }
};
