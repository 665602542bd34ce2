#pragma once
// The bytes a terminal sends for the keys, turned into the program's keys: escape
// sequences for arrows, Home, End, PgUp, PgDn, Ins, Del and F1-F10 (xterm, VT220 and Linux
// console forms) into extended keys, UTF-8 into code page 437, DEL and Backspace into
// Backspace, CR and LF into Enter.
#include <string>
#include <string_view>
#include <vector>

class TerminalKeyDecoder {
 public:
  // The keys completed by these bytes; an unfinished sequence is kept for the next bytes.
  std::vector<std::string> feed(std::string_view bytes);
  // No more bytes came for a while: a lone ESC was the Esc key, and the bytes of an
  // unfinished sequence are taken as typed.
  std::vector<std::string> flush();
  bool pending() const { return !pending_.empty(); }

 private:
  std::vector<std::string> decode(bool at_pause);
  std::string pending_;
};
