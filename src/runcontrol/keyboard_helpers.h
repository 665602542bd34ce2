#pragma once
// The keyboard conventions of every dialogue: keys without echo, compared in upper case,
// Enter as the default letter, lines typed after "? " with Backspace editing.
#include <string>
#include <string_view>

struct Context;

// Waits for any key (extended keys included) and takes it without looking at it.
void wait_any_key(Context& ctx);
// Waits for a key, upper-cases a to z, stores it in last_key and returns it.
std::string read_key(Context& ctx);
// Returns one of the letters; Enter gives the default (none when default_letter is 0);
// every other key is ignored.
std::string read_choice(Context& ctx, std::string_view letters, char default_letter);
// Writes the prompt and "? " at the cursor and reads a line; leading blanks dropped.
std::string input_line(Context& ctx, std::string_view prompt);
// As input_line, for a number; a non-number is refused with "Redo from start". typed, when
// given, receives the line that was taken.
float input_number(Context& ctx, std::string_view prompt, std::string* typed = nullptr);
