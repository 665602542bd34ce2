#pragma once
// Text from outside (a file, a command line, a typed answer) made safe to show in a message:
// control characters become escapes ("\x1b", "\t"), so nothing typed or stored can move the
// cursor, clear the terminal or hide part of the message. Everything else is kept as it is.
#include <string>
#include <string_view>

inline std::string printable_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// The same for a message of several lines of our own: each line escaped, the line ends kept.
inline std::string printable_lines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out += printable_text(text.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}
