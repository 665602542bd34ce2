#pragma once
// Between code page 437, the character set of the program's screen and texts, and UTF-8,
// the character set of terminals, logs and the window's text input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/cp437.h"

// The byte for a character typed by the operator; none for a character code page 437 lacks
// or for a control character.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

// A whole, well-formed UTF-8 sequence of two to four bytes at the front of a text.
struct Utf8Sequence {
  char32_t ch = 0;
  std::size_t length = 0;
};
std::optional<Utf8Sequence> utf8_sequence_at(std::string_view text);
