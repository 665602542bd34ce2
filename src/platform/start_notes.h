#pragma once
// What the host says before a run starts: the speed of a simulated run on screen, and why
// there is no run when nothing can show it.
#include <optional>
#include <string>

#include "platform/host_options.h"

// For a simulated run in a window or the terminal: how fast the instrument runs, and how
// to change it. None for fast runs.
std::optional<std::string> speed_note(const SpeedSetting& speed);

// No display, no terminal and no key file: nobody could answer the first question.
std::string no_display_message();
