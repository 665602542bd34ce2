#pragma once
// The operator's keys read from a file (--keys): each character is one key (UTF-8, mapped to
// code page 437; a byte that is no UTF-8 is taken as it is), a line end (LF or CR LF) is
// Enter, {Name} names the other keys, {{ is a literal brace, and a key written after {Ahead}
// is typed ahead into the keyboard buffer.
#include <string>
#include <string_view>
#include <vector>

struct ScriptKey {
  std::string key;     // one byte, or "\0" + scan code for an extended key
  bool ahead = false;  // enters the keyboard buffer as soon as the key before it is taken
  bool operator==(const ScriptKey&) const = default;
};

// A key file that cannot be read as keys; the message names the line and column.
struct KeyScriptError {
  std::string message;
};

// Throws KeyScriptError for an unknown {Name}, an unclosed brace, {Ahead} without a key
// after it, a NUL byte, or a character code page 437 lacks.
std::vector<ScriptKey> parse_key_script(std::string_view text);

// Reads and parses the file; a file that cannot be read is a KeyScriptError too.
std::vector<ScriptKey> load_key_script(const std::string& path);
