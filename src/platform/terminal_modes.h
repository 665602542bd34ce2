#pragma once
// The terminal front-end's switch to the alternate screen and back; the guardian also
// switches back when the controller ended without doing so.
inline constexpr const char* kEnterAlternateScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
inline constexpr const char* kLeaveAlternateScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
