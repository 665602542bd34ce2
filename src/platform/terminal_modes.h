#pragma once
// The terminal front-end's switch to the alternate screen and back; the guardian also
// switches back when the controller ended without doing so. The terminal's own window
// title is saved on its title stack first and restored last.
inline constexpr const char* kEnterAlternateScreen = "\x1b[22;0t\x1b[?1049h\x1b[0m\x1b[2J";
inline constexpr const char* kLeaveAlternateScreen = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";
