#pragma once
// Where the screen is shown: a window, the terminal or nothing (headless), chosen and
// checked before anything is opened.
#include "platform/host_setup.h"

// Sets the display, the speed and where the progress goes; false (after a message) when
// the run cannot start.
bool check_display(HostSetup& setup);
