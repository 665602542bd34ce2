#pragma once
// Between code page 437, the character set of the program's screen and texts, and UTF-8,
// the character set of terminals, logs and the window's text input.
#include <cstdint>
#include <optional>

#include "display/cp437.h"

// The byte for a character typed by the operator; none for a character code page 437 lacks
// or for a control character.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);
